#pragma once

#include "foundation/Error.h"

namespace Quillfen::Entra {

// The token cache could not be read from or kept in the Secret Service (no keyring
// reachable, a locked collection, a damaged item). The inner error says why.
QUILLFEN_DECLARE_ERROR(TokenCachePersistenceError, Error);

}
