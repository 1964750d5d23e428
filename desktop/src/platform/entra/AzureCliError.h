#pragma once

#include "foundation/Error.h"

namespace Quillfen::Entra {

// The Azure CLI gave no token: it is not installed, not signed in, failed, or took
// too long. The message is a complete sentence and never holds what az printed on
// its standard output.
QUILLFEN_DECLARE_ERROR(AzureCliError, Error);

}
