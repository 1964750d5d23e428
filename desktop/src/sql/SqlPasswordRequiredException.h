#pragma once

#include "foundation/Error.h"

namespace Quillfen::Sql {

// A SQL login has no known password, or SQL Server refused the one that was tried:
// the application asks the user for it. The message is ready to show.
class SqlPasswordRequiredException : public Error {
public:
    // The server and login are shown as passed; the inner error is the server's
    // refusal when Refused is true.
    SqlPasswordRequiredException(QString server, QString userName, bool refused, std::exception_ptr inner = nullptr);

    const QString& Server() const { return server_; }
    const QString& UserName() const { return userName_; }
    bool Refused() const { return refused_; }
    QString TypeName() const override { return QStringLiteral("SqlPasswordRequiredException"); }

private:
    QString server_;
    QString userName_;
    bool refused_;
};

}
