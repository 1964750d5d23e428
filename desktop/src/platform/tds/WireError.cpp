#include "platform/tds/WireError.h"

namespace Quillfen::Tds {

void ThrowProtocolError(const QString& what)
{
    throw SqlServerError(QStringLiteral("The server sent a malformed reply (%1); the connection was closed.").arg(what),
                         0, false);
}

void ThrowConnectionError(const QString& what, std::exception_ptr inner)
{
    throw SqlServerError(what, 0, false, std::move(inner));
}

void ThrowTimeout(const QString& what, bool connectionUsable)
{
    throw SqlServerError(what, SqlServerError::TimeoutNumber, connectionUsable);
}

}
