#pragma once

#include "core/Identity/ITokenCredential.h"
#include "platform/tds/ConnectionSettings.h"
#include "sql/AzureDatabaseListing.h"
#include "sql/ISqlService.h"
#include "sql/SqlPasswords.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Quillfen::Sql {

// What a SqlService is allowed to do beyond its target's settings.
struct SqlServiceOptions {
    // Hosts (and their subdomains) an Entra access token may be sent to: the
    // Azure SQL endpoints of the public and sovereign clouds.
    QStringList TokenResourceHosts = DefaultTokenResourceHosts();
    // Test-only hooks of the TDS client (extra trusted CAs); empty in the program.
    Tds::TestHooks Hooks;

    static QStringList DefaultTokenResourceHosts()
    {
        return {QStringLiteral("database.windows.net"), QStringLiteral("database.usgovcloudapi.net"),
                QStringLiteral("database.chinacloudapi.cn"), QStringLiteral("database.cloudapi.de")};
    }
};

// The one implementation of ISqlService over our TDS client. It keeps no state
// between calls, so several operations may run at once (a search opens up to four
// connections through one service). Every open is logged under "Sql".
class SqlService : public ISqlService {
public:
    // The credential signs Entra connections (nothing when no one is signed in);
    // without passwords, SqlPasswords::Shared() serves.
    explicit SqlService(std::shared_ptr<Core::Identity::ITokenCredential> credential = nullptr,
                        SqlPasswords* passwords = nullptr, SqlServiceOptions options = {});

    QList<SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>& tenantId, std::stop_token stop) override;
    QStringList GetServerDatabases(const SqlTarget& target, std::stop_token stop) override;
    SqlConnectionReport Test(const SqlTarget& target, std::stop_token stop) override;
    std::unique_ptr<Tds::Connection> Open(const SqlTarget& target, std::stop_token stop) override;
    Schema::DatabaseSchema ReadSchema(const SqlTarget& target, std::stop_token stop) override;

    // What an Entra open gives the TDS client: asked for a token once the server has
    // announced its resource, it refuses (InvalidOperationError, before the
    // credential is asked) when the target trusts any certificate or the resource is
    // not an Azure SQL endpoint of TokenResourceHosts; otherwise it gives
    // GetAccessToken of the service's credential. Raises the no-credential error
    // when the service has none.
    Tds::AccessTokenCallback TokenCallback(const SqlTarget& target) const;

    // The token the TDS client sends for an announced resource and authority: one
    // scope, the resource without trailing "/" and "/.default", in the authority's
    // tenant.
    static Tds::AccessTokenResult GetAccessToken(Core::Identity::ITokenCredential& credential, const QString& resource,
                                                 const std::optional<QString>& authority, std::stop_token stop);
    // The tenant in an authority's first path segment; nothing for "common",
    // "organizations", no path, or a text that is no absolute address.
    static std::optional<QString> TenantFromAuthority(const std::optional<QString>& authority);

private:
    Core::Identity::ITokenCredential& GetCredential() const;
    void AddLoginCredential(const SqlTarget& target, Tds::ConnectionSettings& settings) const;
    static bool IsTokenResource(const QString& resource, const QStringList& hosts);

    std::shared_ptr<Core::Identity::ITokenCredential> credential_;
    SqlPasswords& passwords_;
    SqlServiceOptions options_;
    // Made on the first listing and kept; the credential is asked for only then.
    AzureDatabaseListing azureDatabases_{[this] {
        GetCredential();
        return credential_;
    }};
};

}
