#pragma once

#include "foundation/SqlServerError.h"

#include <QString>

namespace Quillfen::Tds {

// Failures of the wire itself. They leave the connection closed, so they are all
// raised as unusable-connection SqlServerErrors; their texts never carry bytes of a
// packet.
[[noreturn]] void ThrowProtocolError(const QString& what);
[[noreturn]] void ThrowConnectionError(const QString& what, std::exception_ptr inner = nullptr);
[[noreturn]] void ThrowTimeout(const QString& what, bool connectionUsable);

}
