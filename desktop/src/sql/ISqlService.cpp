#include "sql/ISqlService.h"

#include "foundation/IoPool.h"

namespace Quillfen::Sql {

// The futures keep the service alive only as long as the caller does: callers
// hold the service for the length of the operations they start.

QFuture<QList<SqlDatabaseInfo>> ISqlService::GetAzureDatabasesAsync(std::optional<QString> tenantId, std::stop_token stop)
{
    return Core::RunOnPool([this, tenantId = std::move(tenantId), stop] { return GetAzureDatabases(tenantId, stop); });
}

QFuture<QStringList> ISqlService::GetServerDatabasesAsync(const SqlTarget& target, std::stop_token stop)
{
    return Core::RunOnPool([this, target, stop] { return GetServerDatabases(target, stop); });
}

QFuture<SqlConnectionReport> ISqlService::TestAsync(const SqlTarget& target, std::stop_token stop)
{
    return Core::RunOnPool([this, target, stop] { return Test(target, stop); });
}

QFuture<std::shared_ptr<Tds::Connection>> ISqlService::OpenAsync(const SqlTarget& target, std::stop_token stop)
{
    return Core::RunOnPool([this, target, stop] { return std::shared_ptr<Tds::Connection>(Open(target, stop)); });
}

QFuture<Schema::DatabaseSchema> ISqlService::ReadSchemaAsync(const SqlTarget& target, std::stop_token stop)
{
    return Core::RunOnPool([this, target, stop] { return ReadSchema(target, stop); });
}

}
