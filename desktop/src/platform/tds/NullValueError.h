#pragma once

#include "foundation/Error.h"

namespace Quillfen::Tds {

// A typed getter met a NULL value.
QUILLFEN_DECLARE_ERROR(NullValueError, Error);

}
