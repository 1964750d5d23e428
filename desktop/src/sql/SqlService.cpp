#include "sql/SqlService.h"

#include "core/Diagnostics/DiagnosticLog.h"
#include "foundation/ArgumentError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/OrdinalIgnoreCase.h"
#include "foundation/SqlServerError.h"
#include "sql/Schema/SchemaReader.h"
#include "sql/SqlConnectionSettings.h"
#include "sql/SqlPasswordRequiredException.h"

#include <QUrl>

#include <chrono>
#include <cmath>

namespace Quillfen::Sql {

using Core::Diagnostics::DiagnosticLog;
using Core::Identity::ITokenCredential;

namespace {

const QString Area = QStringLiteral("Sql");

const QString TestQuery = QStringLiteral(
    "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') AS "
    "nvarchar(128)), SUSER_SNAME(), DB_NAME()");
const QString DatabasesQuery = QStringLiteral(
    "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN (N'master', N'tempdb', "
    "N'model', N'msdb') ORDER BY name");

// Closes a connection when the scope ends, however it ends.
class Closing {
public:
    explicit Closing(Tds::Connection& connection) : connection_(connection) {}
    ~Closing()
    {
        try {
            connection_.Close();
        } catch (...) {
            // Closing is best effort; the operation's own outcome matters.
        }
    }

private:
    Tds::Connection& connection_;
};

QString Milliseconds(std::chrono::steady_clock::duration elapsed)
{
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    return QString::number(static_cast<qint64>(std::llround(ms)));
}

}

SqlService::SqlService(std::shared_ptr<ITokenCredential> credential, SqlPasswords* passwords, SqlServiceOptions options)
    : credential_(std::move(credential)), passwords_(passwords ? *passwords : SqlPasswords::Shared()),
      options_(std::move(options))
{
}

ITokenCredential& SqlService::GetCredential() const
{
    if (!credential_)
        throw InvalidOperationError(
            QStringLiteral("Sign in to Quillfen first. Entra sign-in to SQL and listing Azure databases need it."));
    return *credential_;
}

bool SqlService::IsTokenResource(const QString& resource, const QStringList& hosts)
{
    const QUrl url(resource);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host();
    for (const QString& allowed : hosts) {
        const QString subdomain = QLatin1Char('.') + allowed;
        if (EqualsOrdinalIgnoreCase(host, allowed)
            || (host.size() > subdomain.size()
                && EqualsOrdinalIgnoreCase(QStringView(host).last(subdomain.size()), subdomain)))
            return true;
    }
    return false;
}

void SqlService::AddLoginCredential(const SqlTarget& target, Tds::ConnectionSettings& settings) const
{
    const QString userName = target.UserName().value_or(QString());
    if (userName.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("A SQL login needs a user name."), QStringLiteral("Target"));
    std::optional<QString> password = passwords_.Get(target.Server(), userName);
    if (!password)
        throw SqlPasswordRequiredException(target.Server().trimmed(), userName.trimmed(), false);
    settings.UserName = userName.trimmed();
    // The protected form wipes its copy when the connection is done with it; the
    // plain text stays with SqlPasswords alone.
    settings.Password = Tds::SecretText(*password);
}

Tds::AccessTokenCallback SqlService::TokenCallback(const SqlTarget& target) const
{
    GetCredential();
    std::shared_ptr<ITokenCredential> credential = credential_;
    const bool verified = !target.TrustServerCertificate();
    const QString server = target.Server().trimmed();
    const QStringList hosts = options_.TokenResourceHosts;
    return [credential, verified, server, hosts](const Tds::FedAuthInfo& info, std::stop_token stop) {
        // An access token opens the user's Azure resources: it goes only to an Azure
        // SQL endpoint whose certificate was checked.
        if (!verified)
            throw InvalidOperationError(QStringLiteral("Entra sign-in to %1 needs its certificate checked. Turn off "
                                                       "trusting the server certificate for this database.")
                                            .arg(server));
        if (!IsTokenResource(info.Resource, hosts))
            throw InvalidOperationError(QStringLiteral("%1 asked for an Entra token for %2, which is not an Azure SQL "
                                                       "endpoint, so none was sent.")
                                            .arg(server, info.Resource));
        return GetAccessToken(*credential, info.Resource,
                              info.Authority.isEmpty() ? std::nullopt : std::optional<QString>(info.Authority), stop);
    };
}

std::unique_ptr<Tds::Connection> SqlService::Open(const SqlTarget& target, std::stop_token stop)
{
    Tds::ConnectionSettings settings = SqlConnectionSettings::Build(target);
    if (target.SignIn() == SqlSignIn::SqlLogin) {
        AddLoginCredential(target, settings);
    } else if (settings.Kind == Tds::Authentication::AccessToken) {
        settings.TokenCallback = TokenCallback(target);
    }

    const auto started = std::chrono::steady_clock::now();
    try {
        std::unique_ptr<Tds::Connection> connection = Tds::Connection::Open(settings, stop, options_.Hooks);
        DiagnosticLog::Write(Area, QStringLiteral("Opened ") + SqlConnectionSettings::Describe(target) + QStringLiteral(" in ")
                                       + Milliseconds(std::chrono::steady_clock::now() - started)
                                       + QStringLiteral(" ms, SQL Server ") + connection->ServerVersion());
        return connection;
    } catch (const SqlServerError& error) {
        if (error.Number() == 18456 && target.SignIn() == SqlSignIn::SqlLogin) {
            DiagnosticLog::Write(Area, QStringLiteral("Opening ") + SqlConnectionSettings::Describe(target)
                                           + QStringLiteral(": SQL Server refused the login's password (18456)"));
            const QString userName = target.UserName().value_or(QString());
            passwords_.Forget(target.Server(), userName);
            throw SqlPasswordRequiredException(target.Server().trimmed(), userName.trimmed(), true,
                                               std::current_exception());
        }
        DiagnosticLog::Error(Area, QStringLiteral("Opening ") + SqlConnectionSettings::Describe(target)
                                       + QStringLiteral(" after ") + Milliseconds(std::chrono::steady_clock::now() - started)
                                       + QStringLiteral(" ms"),
                             std::current_exception());
        throw;
    } catch (...) {
        DiagnosticLog::Error(Area, QStringLiteral("Opening ") + SqlConnectionSettings::Describe(target)
                                       + QStringLiteral(" after ") + Milliseconds(std::chrono::steady_clock::now() - started)
                                       + QStringLiteral(" ms"),
                             std::current_exception());
        throw;
    }
}

SqlConnectionReport SqlService::Test(const SqlTarget& target, std::stop_token stop)
{
    std::unique_ptr<Tds::Connection> connection = Open(target, stop);
    Closing closing(*connection);
    std::unique_ptr<Tds::DataReader> reader =
        connection->ExecuteBatch(TestQuery, Tds::Connection::DefaultCommandTimeout, stop);
    if (!reader->Read())
        throw InvalidOperationError(QStringLiteral("The server did not answer the connection test."));
    SqlConnectionReport report;
    report.Server = target.Server();
    report.Database = reader->GetStringOrNull(3).value_or(target.Database());
    report.Login = reader->GetStringOrNull(2).value_or(QString());
    report.ProductVersion = reader->GetStringOrNull(0).value_or(QString());
    report.Edition = reader->GetStringOrNull(1).value_or(QString());
    reader->Close();
    return report;
}

QList<SqlDatabaseInfo> SqlService::GetAzureDatabases(const std::optional<QString>& tenantId, std::stop_token stop)
{
    return azureDatabases_.List(tenantId, stop);
}

QStringList SqlService::GetServerDatabases(const SqlTarget& target, std::stop_token stop)
{
    std::unique_ptr<Tds::Connection> connection = Open(target.WithDatabase(QStringLiteral("master")), stop);
    Closing closing(*connection);
    std::unique_ptr<Tds::DataReader> reader =
        connection->ExecuteBatch(DatabasesQuery, Tds::Connection::DefaultCommandTimeout, stop);
    QStringList names;
    while (reader->Read())
        names.append(reader->GetString(0));
    reader->Close();
    return names;
}

Schema::DatabaseSchema SqlService::ReadSchema(const SqlTarget& target, std::stop_token stop)
{
    std::unique_ptr<Tds::Connection> connection = Open(target, stop);
    Closing closing(*connection);
    return Schema::SchemaReader::Read(*connection, target.Server(), stop);
}

Tds::AccessTokenResult SqlService::GetAccessToken(ITokenCredential& credential, const QString& resource,
                                                  const std::optional<QString>& authority, std::stop_token stop)
{
    QString scope = resource;
    while (scope.endsWith(QLatin1Char('/')))
        scope.chop(1);
    Core::Identity::TokenRequest request;
    request.Scopes = {scope + QStringLiteral("/.default")};
    request.TenantId = TenantFromAuthority(authority);
    const Core::Identity::AccessToken token = credential.GetToken(request, stop);
    return Tds::AccessTokenResult{token.Token,
                                  std::chrono::system_clock::time_point(
                                      std::chrono::milliseconds(token.ExpiresOn.toMSecsSinceEpoch()))};
}

std::optional<QString> SqlService::TenantFromAuthority(const std::optional<QString>& authority)
{
    if (!authority)
        return std::nullopt;
    const QUrl url(*authority, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    if (first.isEmpty() || EqualsOrdinalIgnoreCase(first, u"common") || EqualsOrdinalIgnoreCase(first, u"organizations"))
        return std::nullopt;
    return first;
}

}
