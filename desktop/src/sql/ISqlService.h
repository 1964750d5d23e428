#pragma once

#include "platform/tds/Connection.h"
#include "sql/Schema/DatabaseSchema.h"
#include "sql/SqlConnectionReport.h"
#include "sql/SqlDatabaseInfo.h"
#include "sql/SqlTarget.h"

#include <QFuture>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillfen::Sql {

// Everything the program does against SQL Server and Azure SQL. Each operation
// blocks (for worker threads) and has an Async form that runs it on the I/O pool;
// a stop raises OperationCanceled.
class ISqlService {
public:
    virtual ~ISqlService() = default;

    // The Azure SQL databases the signed-in account can see, across its subscriptions.
    virtual QList<SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>& tenantId, std::stop_token stop) = 0;
    QFuture<QList<SqlDatabaseInfo>> GetAzureDatabasesAsync(std::optional<QString> tenantId, std::stop_token stop);

    // The online user databases of the target's server, read through master.
    virtual QStringList GetServerDatabases(const SqlTarget& target, std::stop_token stop) = 0;
    QFuture<QStringList> GetServerDatabasesAsync(const SqlTarget& target, std::stop_token stop);

    // Opens the target and reports what the server says about the connection.
    virtual SqlConnectionReport Test(const SqlTarget& target, std::stop_token stop) = 0;
    QFuture<SqlConnectionReport> TestAsync(const SqlTarget& target, std::stop_token stop);

    // An open connection to the target; the caller owns and closes it.
    virtual std::unique_ptr<Tds::Connection> Open(const SqlTarget& target, std::stop_token stop) = 0;
    QFuture<std::shared_ptr<Tds::Connection>> OpenAsync(const SqlTarget& target, std::stop_token stop);

    // The target's whole schema snapshot, read over a connection of its own.
    virtual Schema::DatabaseSchema ReadSchema(const SqlTarget& target, std::stop_token stop) = 0;
    QFuture<Schema::DatabaseSchema> ReadSchemaAsync(const SqlTarget& target, std::stop_token stop);
};

}
