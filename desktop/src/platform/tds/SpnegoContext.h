#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Quillfen::Tds {

// Integrated sign-in: the user's Kerberos ticket offered through GSSAPI's SPNEGO
// mechanism, whose tokens travel in the LOGIN7 SSPI field and SSPI messages.
class SpnegoContext {
public:
    // The service principal SQL Server registers: "MSSQLSvc/host:port".
    static QString ServicePrincipalName(const QString& host, int port);

    explicit SpnegoContext(const QString& servicePrincipalName);
    ~SpnegoContext();
    SpnegoContext(const SpnegoContext&) = delete;
    SpnegoContext& operator=(const SpnegoContext&) = delete;

    // The next token for the server, given the server's last one (empty at first);
    // empty when there is nothing more to send. Raises a SqlServerError carrying
    // GSSAPI's reason (no ticket, unknown principal, ...).
    QByteArray Step(const QByteArray& serverToken);
    bool IsComplete() const { return complete_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    bool complete_ = false;
};

}
