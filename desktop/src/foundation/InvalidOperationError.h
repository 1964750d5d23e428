#pragma once

#include "foundation/Error.h"

namespace Quillfen {

// The operation cannot be done in the present state.
QUILLFEN_DECLARE_ERROR(InvalidOperationError, Error);

}
