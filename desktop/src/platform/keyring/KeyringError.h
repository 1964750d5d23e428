#pragma once

#include "foundation/Error.h"

namespace Quillfen::Keyring {

// The Secret Service could not be reached, or refused to read, write or remove an
// item. The message names the step and carries the service's reason; it never holds
// the item's content.
QUILLFEN_DECLARE_ERROR(KeyringError, Error);

}
