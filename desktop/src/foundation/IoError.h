#pragma once

#include "foundation/Error.h"

namespace Quillfen {

// A file or folder could not be read, written, created or replaced.
QUILLFEN_DECLARE_ERROR(IoError, Error);

}
