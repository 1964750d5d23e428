#include "sql/AzureDatabaseListing.h"

#include "core/Cloud/ResourceGraphService.h"
#include "sql/SqlConnectionSettings.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/IoPool.h"

#include <QStringList>

namespace Quillfen::Sql {

namespace {

using Json = nlohmann::ordered_json;

// A member's text; absent, null and any other kind of value are empty.
QString GetText(const Json& row, const char* name)
{
    const auto found = row.find(name);
    if (found == row.end() || !found->is_string())
        return QString();
    return QString::fromStdString(found->get<std::string>());
}

std::shared_ptr<Core::Cloud::IResourceGraphService> MakeResourceGraphService(
    std::shared_ptr<Core::Identity::ITokenCredential> credential)
{
    return std::make_shared<Core::Cloud::ResourceGraphService>(std::move(credential));
}

}

AzureDatabaseListing::AzureDatabaseListing(CredentialSource credential, ClientFactory makeClient, QString hostSuffix)
    : credential_(std::move(credential)),
      makeClient_(makeClient ? std::move(makeClient) : ClientFactory(MakeResourceGraphService)),
      hostSuffix_(std::move(hostSuffix))
{
}

const QString& AzureDatabaseListing::QueryText()
{
    static const QString text = QStringList{
        QStringLiteral("resources"),
        QStringLiteral("| where type =~ \"microsoft.sql/servers/databases\" and name !~ \"master\""),
        QStringLiteral("| extend serverId = tolower(tostring(split(id, \"/databases/\")[0]))"),
        QStringLiteral("| join kind=leftouter (resources | where type =~ \"microsoft.sql/servers\" | project serverId = "
                       "tolower(id), serverName = name, serverHost = tostring(properties.fullyQualifiedDomainName)) on "
                       "serverId"),
        QStringLiteral("| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" "
                       "| project subscriptionId, subscriptionName = name) on subscriptionId"),
        QStringLiteral("| project id, name, serverName, serverHost, location, resourceGroup, subscriptionId, "
                       "subscriptionName, tenantId, serviceObjective = "
                       "tostring(properties.currentServiceObjectiveName)"),
        QStringLiteral("| order by serverName asc, name asc"),
    }.join(QStringLiteral("\r\n"));
    return text;
}

std::shared_ptr<Core::Cloud::IResourceGraphService> AzureDatabaseListing::Client()
{
    // Made under the lock so that concurrent first listings share one client; a
    // credential source that raises leaves nothing behind, and the next listing
    // tries again.
    std::lock_guard lock(clientMutex_);
    if (!client_)
        client_ = makeClient_(credential_());
    return client_;
}

QList<SqlDatabaseInfo> AzureDatabaseListing::List(const std::optional<QString>& tenantId, std::stop_token stop)
{
    const std::shared_ptr<Core::Cloud::IResourceGraphService> client = Client();
    return FromRows(client->Query(QueryText(), tenantId, stop), hostSuffix_);
}

QFuture<QList<SqlDatabaseInfo>> AzureDatabaseListing::ListAsync(std::optional<QString> tenantId, std::stop_token stop)
{
    return Core::RunOnPool([this, tenantId = std::move(tenantId), stop] { return List(tenantId, stop); });
}

QList<SqlDatabaseInfo> AzureDatabaseListing::FromRows(const QList<Json>& rows, const QString& hostSuffix)
{
    QList<SqlDatabaseInfo> databases;
    databases.reserve(rows.size());
    for (const Json& row : rows) {
        if (!row.is_object())
            throw InvalidOperationError(QStringLiteral("Resource Graph returned a row that is not a JSON object."));
        const QString id = GetText(row, "id");
        QString serverName = GetText(row, "serverName");
        const QString host = GetText(row, "serverHost");
        if (serverName.isEmpty())
            serverName = SqlConnectionSettings::ServerNameFromId(id);
        if (serverName.isEmpty() && host.isEmpty())
            continue;
        databases.append(SqlDatabaseInfo{
            host.isEmpty() ? serverName + hostSuffix : host,
            serverName,
            GetText(row, "name"),
            GetText(row, "location"),
            GetText(row, "resourceGroup"),
            GetText(row, "subscriptionId"),
            GetText(row, "subscriptionName"),
            GetText(row, "tenantId"),
            GetText(row, "serviceObjective"),
            id,
        });
    }
    return databases;
}

}
