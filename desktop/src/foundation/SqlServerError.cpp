#include "foundation/SqlServerError.h"

namespace Quillfen {

SqlServerError::SqlServerError(QString message, QList<SqlServerMessage> messages, bool connectionUsable,
                               std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), messages_(std::move(messages)),
      number_(messages_.isEmpty() ? 0 : messages_.first().Number), connectionUsable_(connectionUsable)
{
}

SqlServerError::SqlServerError(QString message, int number, bool connectionUsable, std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), number_(number), connectionUsable_(connectionUsable)
{
}

}
