#pragma once

#include "foundation/Error.h"

namespace Quillfen {

// The server's certificate could not be verified; the message carries the TLS
// library's reason.
QUILLFEN_DECLARE_ERROR(TlsAuthenticationError, Error);

}
