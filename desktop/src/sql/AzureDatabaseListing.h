#pragma once

#include "core/Cloud/IResourceGraphService.h"
#include "core/Identity/ITokenCredential.h"
#include "sql/SqlDatabaseInfo.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace Quillfen::Sql {

// Lists the Azure SQL databases the signed-in account can see, in all its
// subscriptions, with one Resource Graph query. The Resource Graph client is made
// on the first listing and kept for the later ones; two first listings racing
// still make only one.
class AzureDatabaseListing {
public:
    // Gives the credential to sign Resource Graph calls with, or raises its own
    // error when no one is signed in.
    using CredentialSource = std::function<std::shared_ptr<Core::Identity::ITokenCredential>()>;
    // Makes the Resource Graph client over a credential.
    using ClientFactory =
        std::function<std::shared_ptr<Core::Cloud::IResourceGraphService>(std::shared_ptr<Core::Identity::ITokenCredential>)>;

    // Appended to a server name when Resource Graph knows no host for it.
    static constexpr const char DefaultHostSuffix[] = ".database.windows.net";

    // Without a factory, the client is a ResourceGraphService over the shared web
    // client and the public cloud's Resource Manager.
    explicit AzureDatabaseListing(CredentialSource credential, ClientFactory makeClient = {},
                                  QString hostSuffix = QString::fromLatin1(DefaultHostSuffix));
    AzureDatabaseListing(const AzureDatabaseListing&) = delete;
    AzureDatabaseListing& operator=(const AzureDatabaseListing&) = delete;

    // The databases in the order Resource Graph sorted them (server name, then
    // database name). The tenant is the one to ask the token for; nothing means
    // the credential's own. The credential source's error and every Resource Graph
    // failure pass unchanged; a stop raises OperationCanceled.
    QList<SqlDatabaseInfo> List(const std::optional<QString>& tenantId, std::stop_token stop);
    // Runs List on the I/O pool; the listing must outlive the future.
    QFuture<QList<SqlDatabaseInfo>> ListAsync(std::optional<QString> tenantId, std::stop_token stop);

    // The Resource Graph query: every database but the servers' master databases,
    // with its server's name and host and its subscription's name.
    static const QString& QueryText();

    // The databases described by Resource Graph rows, in their order; a row that
    // names neither a server nor a host is skipped. Raises InvalidOperationError for a
    // row that is not a JSON object.
    static QList<SqlDatabaseInfo> FromRows(const QList<nlohmann::ordered_json>& rows, const QString& hostSuffix);

private:
    std::shared_ptr<Core::Cloud::IResourceGraphService> Client();

    const CredentialSource credential_;
    const ClientFactory makeClient_;
    const QString hostSuffix_;
    std::mutex clientMutex_;
    std::shared_ptr<Core::Cloud::IResourceGraphService> client_;
};

}
