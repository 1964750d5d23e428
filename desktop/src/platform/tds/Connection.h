#pragma once

#include "platform/tds/ConnectionSettings.h"
#include "platform/tds/DataReader.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <stop_token>

namespace Quillfen::Tds {

// One nvarchar parameter of an sp_executesql call; a null value when Value is unset.
struct Parameter {
    QString Name;  // with its "@"
    std::optional<QString> Value;
};

// An open, encrypted TDS connection. Blocking, for worker threads; one command at a
// time. A stop through the token is always OperationCanceled: during a command the
// client sends ATTENTION and drains the reply (bounded); during the open it closes
// the socket. Connection, TLS, protocol and time-out failures are SqlServerErrors.
class Connection {
public:
    static constexpr std::chrono::seconds DefaultCommandTimeout{30};

    virtual ~Connection() = default;

    // Connects, encrypts, logs in and opens the database, all within the settings'
    // connect deadline.
    static std::unique_ptr<Connection> Open(const ConnectionSettings& settings, std::stop_token stop,
                                            const TestHooks& hooks = {});

    // The version the server sent at login, such as "16.00.4135".
    virtual QString ServerVersion() const = 0;
    // The database the connection is in now.
    virtual QString Database() const = 0;
    // False once an error has left the connection unable to run commands.
    virtual bool IsUsable() const = 0;
    // True when the server's certificate chain and name were checked and found good;
    // false when TrustServerCertificate skipped the check. An access token is sent
    // only over a verified connection.
    virtual bool CertificateVerified() const { return false; }

    // Runs a SQL batch. The reader must be closed (or destroyed) before the next
    // command; the time-out covers the whole reply, and 0 means none.
    virtual std::unique_ptr<DataReader> ExecuteBatch(const QString& sql, std::chrono::seconds timeout,
                                                     std::stop_token stop) = 0;
    // Runs sql through sp_executesql with nvarchar parameters.
    virtual std::unique_ptr<DataReader> ExecuteRpc(const QString& sql, const QList<Parameter>& parameters,
                                                   std::chrono::seconds timeout, std::stop_token stop) = 0;

    virtual void Close() = 0;
};

}
