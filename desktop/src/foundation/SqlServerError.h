#pragma once

#include "foundation/Error.h"

#include <QList>

namespace Quillfen {

// One error or message a SQL Server sent.
struct SqlServerMessage {
    int Number = 0;
    int State = 0;
    int Class = 0;
    QString Message;
    QString Server;
    QString Procedure;
    int LineNumber = 0;

    bool operator==(const SqlServerMessage&) const = default;
};

// A SQL Server operation failed. For errors the server sent, Messages holds every
// one of the reply and Number is the first one's; connection, TLS, protocol and
// time-out failures are SqlServerErrors too, with a number of their own (time-out
// -2, others 0) and the cause as the inner error.
class SqlServerError : public Error {
public:
    static constexpr int TimeoutNumber = -2;

    SqlServerError(QString message, QList<SqlServerMessage> messages, bool connectionUsable,
                   std::exception_ptr inner = nullptr);
    // A failure of the client side, with no server message.
    SqlServerError(QString message, int number, bool connectionUsable, std::exception_ptr inner = nullptr);

    int Number() const { return number_; }
    int State() const { return messages_.isEmpty() ? 0 : messages_.first().State; }
    int Class() const { return messages_.isEmpty() ? 0 : messages_.first().Class; }
    const QList<SqlServerMessage>& Messages() const { return messages_; }
    // Whether the connection that raised it can still run commands.
    bool ConnectionUsable() const { return connectionUsable_; }
    QString TypeName() const override { return QStringLiteral("SqlServerError"); }

private:
    QList<SqlServerMessage> messages_;
    int number_;
    bool connectionUsable_;
};

}
