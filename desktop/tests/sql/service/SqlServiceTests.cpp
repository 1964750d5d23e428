#include "sql/SqlPasswordRequiredException.h"
#include "sql/SqlPasswords.h"
#include "sql/SqlService.h"

#include "core/Diagnostics/DiagnosticLog.h"
#include "foundation/ArgumentError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "support/QtPrinters.h"
#include "support/sql/SqlServerFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Sql;
using Quillfen::Core::Diagnostics::DiagnosticLog;
using Quillfen::Testing::MemorySecretStore;
namespace Server = Quillfen::Testing::Tds;

namespace {

class FakeCredential : public Core::Identity::ITokenCredential {
public:
    Core::Identity::AccessToken GetToken(const Core::Identity::TokenRequest& request, std::stop_token) override
    {
        asked.append(request);
        return {QStringLiteral("token-value"), QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC)};
    }
    QList<Core::Identity::TokenRequest> asked;
};

class SqlServiceOpen : public Quillfen::Testing::SqlServerFixture {
protected:
    static constexpr const char* User = "finder";
    static constexpr const char* Password = "Pa55-word!";

    void SetUp() override
    {
        ASSERT_TRUE(logs_.isValid());
        Server::FixtureCatalog catalog;
        for (const char* name : {"master", "Sales", "Hr", "tempdb"}) {
            Server::FixtureDatabase database;
            database.Name = QString::fromLatin1(name);
            database.DatabaseId = catalog.Databases.size() + (database.Name == u"master" || database.Name == u"tempdb" ? 1 : 5);
            catalog.Databases.append(database);
        }
        StartServer(QString::fromLatin1(User), QString::fromLatin1(Password), catalog, true);
        ASSERT_TRUE(DiagnosticLog::TurnOn(logs_.path()).has_value());
    }

    void TearDown() override { DiagnosticLog::TurnOff(); }

    // The messages written under "Sql" so far, without their times.
    QStringList SqlLines() const
    {
        QFile file(*DiagnosticLog::FilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no log>")};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(QStringLiteral("Z [Sql] "));
            if (at >= 0)
                lines.append(line.mid(at + 8).trimmed());
        }
        return lines;
    }

    QTemporaryDir logs_;
};

}

TEST_F(SqlServiceOpen, opens_a_sql_login_and_logs_the_open)
{
    std::unique_ptr<Tds::Connection> connection = Sql().Open(Login(QStringLiteral("Sales")), {});
    EXPECT_EQ(connection->Database(), QStringLiteral("Sales"));
    connection->Close();
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Opened Sales on 127\\.0\\.0\\.1,\\d+ with a SQL login in \\d+ ms, "
                                                  "SQL Server 16\\.00\\.4135$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QString::fromLatin1(Password)));
    ASSERT_EQ(TestServer().Logins().size(), 1);
    EXPECT_EQ(TestServer().Logins()[0].AppName, QStringLiteral("Quillfen"));
}

TEST_F(SqlServiceOpen, a_refused_password_is_forgotten_and_asked_for_again)
{
    Passwords().Set(QStringLiteral(" ") + ServerName().toUpper(), QStringLiteral("FINDER"), QStringLiteral("wrong"), true);
    try {
        Sql().Open(Login(QStringLiteral("Sales"), QStringLiteral(" finder ")), {});
        ADD_FAILURE() << "opened";
    } catch (const SqlPasswordRequiredException& error) {
        EXPECT_TRUE(error.Refused());
        EXPECT_EQ(error.Message(),
                  QStringLiteral("SQL Server refused the password for finder on %1. Enter it again.").arg(ServerName()));
        ASSERT_TRUE(error.Inner());
        EXPECT_THROW(std::rethrow_exception(error.Inner()), SqlServerError);
    }
    EXPECT_EQ(SqlLines(), QStringList{QStringLiteral("Opening Sales on %1 with a SQL login: SQL Server refused the "
                                                     "login's password (18456)")
                                          .arg(ServerName())});
    EXPECT_FALSE(Passwords().Get(ServerName(), QString::fromLatin1(User)).has_value());
}

TEST_F(SqlServiceOpen, other_open_failures_are_logged_once_and_passed_on_unchanged)
{
    struct Case {
        const char* what;
        SqlTarget target;
        QString describe;
    };
    const Case cases[] = {
        {"missing database", Login(QStringLiteral("NoSuch")), QStringLiteral("NoSuch on %1 with a SQL login").arg(ServerName())},
        {"integrated sign-in", SqlTarget(ServerName(), QStringLiteral("Sales"), SqlSignIn::Windows, true),
         QStringLiteral("Sales on %1 with Windows sign-in, trusting its certificate").arg(ServerName())},
    };
    int expectedLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Sql().Open(c.target, {}), SqlServerError);
        const QStringList lines = SqlLines();
        ASSERT_EQ(lines.size(), ++expectedLines);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Opening ") + QRegularExpression::escape(c.describe)
                                       + QStringLiteral(" after \\d+ ms failed: [\\w:]*SqlServerError: "))
                        .match(lines.last())
                        .hasMatch())
            << lines.last().toStdString();
    }
}

TEST_F(SqlServiceOpen, refuses_to_prepare_a_connection_it_cannot_make)
{
    struct Case {
        const char* what;
        SqlTarget target;
        QString message;
    };
    const Case cases[] = {
        {"blank user", Login(QStringLiteral("Sales"), QStringLiteral("  ")), QStringLiteral("A SQL login needs a user name.")},
        {"no user", Login(QStringLiteral("Sales"), std::nullopt), QStringLiteral("A SQL login needs a user name.")},
        {"no credential for Entra", SqlTarget(ServerName(), QStringLiteral("Sales"), SqlSignIn::Entra, false),
         QStringLiteral("Sign in to Quillfen first. Entra sign-in to SQL and listing Azure databases need it.")},
        {"unknown login", Login(QStringLiteral("Sales"), QStringLiteral(" nobody ")),
         QStringLiteral("Enter the password for nobody on %1.").arg(ServerName())},
        {"blank server", SqlTarget(QStringLiteral(" "), QStringLiteral("Sales"), SqlSignIn::Windows, false), QString()},
    };
    const int getsBefore = Store().Gets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Sql().Open(c.target, {});
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.Message(), c.message);
            }
        }
    }
    // Only the unknown login reached the password store.
    EXPECT_EQ(Store().Gets(), getsBefore + 1);
    EXPECT_TRUE(SqlLines().isEmpty());
    EXPECT_EQ(TestServer().ConnectionCount(), 0);
}

TEST_F(SqlServiceOpen, a_stop_during_the_open_is_logged_and_passed_on)
{
    TestServer().SetLoginFault(Server::LoginFault::StallLogin);
    std::stop_source stop;
    std::thread stopper([&] {
        TestServer().WaitForRequests(1, std::chrono::milliseconds(300));
        stop.request_stop();
    });
    EXPECT_THROW(Sql().Open(Login(QStringLiteral("Sales")), stop.get_token()), OperationCanceled);
    stopper.join();
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Opening Sales on %1 with a SQL login after ").arg(ServerName())))
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" ms failed: [\\w:]*OperationCanceled: ")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
}

TEST_F(SqlServiceOpen, tests_a_target_and_lists_its_server_databases_through_master)
{
    const SqlConnectionReport report = Sql().Test(Login(QStringLiteral("Sales")), {});
    EXPECT_EQ(report.Server, ServerName());
    EXPECT_EQ(report.Database, QStringLiteral("Sales"));
    EXPECT_EQ(report.Login, QString::fromLatin1(User));
    EXPECT_EQ(report.ProductVersion, QStringLiteral("16.0.4135.4"));
    EXPECT_FALSE(report.Edition.isEmpty());

    EXPECT_EQ(Sql().GetServerDatabases(Login(QStringLiteral("Sales")), {}),
              (QStringList{QStringLiteral("Hr"), QStringLiteral("Sales")}));
    const QStringList lines = SqlLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Opened master on ")));
}

TEST_F(SqlServiceOpen, reports_the_target_database_when_the_server_names_none)
{
    Server::CannedReply reply;
    Server::ResultSet set;
    for (int i = 0; i < 4; ++i) {
        Server::ColumnSpec column;
        column.Type = Server::SqlType::NVarChar;
        column.Length = 128;
        set.Columns.append(column);
    }
    set.Rows.append({Server::SqlValue(QStringLiteral("16.0.1")), Server::Null(), Server::Null(), Server::Null()});
    reply.ResultSets.append(set);
    TestServer().AddReply([](const Server::ReceivedRequest& request) { return request.Text.contains(QStringLiteral("SUSER_SNAME()")); },
                      reply);
    const SqlConnectionReport report = Sql().Test(Login(QStringLiteral("Sales")), {});
    EXPECT_EQ(report, (SqlConnectionReport{ServerName(), QStringLiteral("Sales"), QString(), QStringLiteral("16.0.1"), QString()}));
}

TEST(SqlServiceTokens, asks_for_one_scope_in_the_authoritys_tenant)
{
    struct Case {
        QString resource;
        std::optional<QString> authority;
        QString scope;
        std::optional<QString> tenant;
    };
    const Case cases[] = {
        {QStringLiteral("https://database.windows.net/"), QStringLiteral("https://login.microsoftonline.com/contoso.com"),
         QStringLiteral("https://database.windows.net/.default"), QStringLiteral("contoso.com")},
        {QStringLiteral("https://database.windows.net"), QStringLiteral("https://login.microsoftonline.com/common/"),
         QStringLiteral("https://database.windows.net/.default"), std::nullopt},
        {QStringLiteral("https://database.windows.net//"), QStringLiteral("https://login.microsoftonline.com/Organizations"),
         QStringLiteral("https://database.windows.net/.default"), std::nullopt},
        {QStringLiteral("https://x/"), QStringLiteral("https://login.microsoftonline.com/72f988bf-86f1/oauth2"),
         QStringLiteral("https://x/.default"), QStringLiteral("72f988bf-86f1")},
        {QStringLiteral("https://x/"), QStringLiteral("https://login.microsoftonline.com"), QStringLiteral("https://x/.default"),
         std::nullopt},
        {QStringLiteral("https://x/"), QStringLiteral("login.microsoftonline.com/tenant"), QStringLiteral("https://x/.default"),
         std::nullopt},
        {QStringLiteral("https://x/"), std::nullopt, QStringLiteral("https://x/.default"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authority.value_or(QStringLiteral("<none>")).toStdString());
        FakeCredential credential;
        const Tds::AccessTokenResult token = SqlService::GetAccessToken(credential, c.resource, c.authority, {});
        EXPECT_EQ(token.Token, QStringLiteral("token-value"));
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(token.ExpiresOn.time_since_epoch()).count(),
                  1'800'000'000'000);
        ASSERT_EQ(credential.asked.size(), 1);
        EXPECT_EQ(credential.asked[0].Scopes, QStringList{c.scope});
        EXPECT_EQ(credential.asked[0].TenantId, c.tenant);
        EXPECT_FALSE(credential.asked[0].Claims.has_value());
        EXPECT_FALSE(credential.asked[0].ParentRequestId.has_value());
    }
}

TEST(SqlServiceTokens, sends_a_token_only_to_azure_sql_over_a_checked_certificate)
{
    auto credential = std::make_shared<FakeCredential>();
    SqlPasswords passwords(std::make_shared<MemorySecretStore>());
    const SqlService service(credential, &passwords);
    struct Case {
        const char* what;
        bool trust;
        QString resource;
        bool sent;
    };
    const Case cases[] = {
        {"public cloud", false, QStringLiteral("https://database.windows.net/"), true},
        {"a subdomain in capitals", false, QStringLiteral("https://West.DATABASE.windows.net/"), true},
        {"sovereign cloud", false, QStringLiteral("https://database.usgovcloudapi.net/"), true},
        {"certificate not checked", true, QStringLiteral("https://database.windows.net/"), false},
        {"another host", false, QStringLiteral("https://evil.example/"), false},
        {"a look-alike host", false, QStringLiteral("https://notdatabase.windows.net/"), false},
        {"plain http", false, QStringLiteral("http://database.windows.net/"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        credential->asked.clear();
        const Tds::AccessTokenCallback callback =
            service.TokenCallback(SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::Entra, c.trust));
        const Tds::FedAuthInfo info{c.resource, QStringLiteral("https://login.microsoftonline.com/contoso.com")};
        if (c.sent) {
            EXPECT_EQ(callback(info, {}).Token, QStringLiteral("token-value"));
            EXPECT_EQ(credential->asked.size(), 1);
        } else {
            EXPECT_THROW(callback(info, {}), InvalidOperationError);
            EXPECT_TRUE(credential->asked.isEmpty());
        }
    }

    const SqlService signedOut(nullptr, &passwords);
    try {
        signedOut.TokenCallback(SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::Entra, false));
        ADD_FAILURE() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Sign in to Quillfen first. Entra sign-in to SQL and listing Azure databases need it."));
    }
}

TEST(SqlServiceAzure, listing_without_a_signed_in_account_asks_to_sign_in_before_any_call)
{
    SqlPasswords passwords(std::make_shared<MemorySecretStore>());
    SqlService signedOut(nullptr, &passwords);
    try {
        signedOut.GetAzureDatabases(std::nullopt, {});
        ADD_FAILURE() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Sign in to Quillfen first. Entra sign-in to SQL and listing Azure databases need it."));
    }
}
