#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace Quillfen::Testing::Tds {

// The server's side of integrated sign-in: takes the client's SPNEGO tokens
// with the service keys of one keytab, as SQL Server does with its service
// account's keys. The keytab is named to GSSAPI for this acceptor alone, so
// the process's Kerberos settings stay as they are.
class KerberosAcceptor {
public:
    explicit KerberosAcceptor(const QString& keytab);
    ~KerberosAcceptor();
    KerberosAcceptor(const KerberosAcceptor&) = delete;
    KerberosAcceptor& operator=(const KerberosAcceptor&) = delete;

    // The token to send back for the client's token (may be empty once
    // complete); nothing when the keytab or the token is refused, with the
    // reason in Failure().
    std::optional<QByteArray> Accept(const QByteArray& clientToken);
    bool IsComplete() const { return complete_; }
    // The authenticated client, "user@REALM"; set once complete.
    const QString& ClientPrincipal() const { return clientPrincipal_; }
    const QString& Failure() const { return failure_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    bool complete_ = false;
    QString clientPrincipal_;
    QString failure_;
};

}
