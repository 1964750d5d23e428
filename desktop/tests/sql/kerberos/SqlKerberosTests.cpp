// Windows sign-in from end to end: a real SqlService signs in with the ticket
// that the throw-away realm of scripts/start-test-kdc gave its test user, and
// the TDS test server accepts it with the keys of its service principal.

#include "core/Diagnostics/DiagnosticLogFixture.h"
#include "core/Diagnostics/LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"
#include "foundation/SqlServerError.h"
#include "sql/SqlService.h"
#include "support/KerberosTestRealm.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/tds/TdsTestServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Quillfen;
using namespace Quillfen::Sql;
using Quillfen::Core::Diagnostics::DiagnosticLog;
using Quillfen::Testing::KerberosTestRealm;
using Quillfen::Testing::ScopedEnv;
namespace Server = Quillfen::Testing::Tds;

namespace {

bool Matches(const QString& pattern, const QString& text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

class SqlKerberosSignIn : public DiagnosticLogTest {
protected:
    void SetUp() override
    {
        DiagnosticLogTest::SetUp();
        realm_ = KerberosTestRealm::FromEnvironment();
        if (!realm_)
            GTEST_SKIP() << "No test Kerberos realm: QUILLFEN_TEST_KRB5_CONFIG is not set. scripts/test-in-session "
                            "starts one; by hand, eval \"$(scripts/start-test-kdc <empty folder>)\" first.";
        // The client library reads these; the realm's own names keep the
        // process's Kerberos settings out of the way.
        krb5Config_.emplace("KRB5_CONFIG", realm_->Config);
        ticketCache_.emplace("KRB5CCNAME", realm_->TicketCache);
        logPath_ = DiagnosticLog::TurnOn(LogsFolder()).value_or(QString());
        ASSERT_FALSE(logPath_.isEmpty());
    }

    struct ServerSetup {
        bool OnTheServicePort = true;
        std::optional<QString> Keytab;  // the realm's service keytab when not given
        bool WithholdsFinalToken = false;
    };

    // A server with the service principal's keys, on the port that principal
    // names unless asked otherwise.
    void StartServer(const ServerSetup& setup)
    {
        Server::ServerOptions options;
        options.Port = setup.OnTheServicePort ? realm_->ServicePort : 0;
        options.KerberosKeytab = setup.Keytab.value_or(QString::fromStdString(realm_->ServiceKeytab));
        options.KerberosWithholdsFinalToken = setup.WithholdsFinalToken;
        server_ = std::make_unique<Server::TdsTestServer>(options);
        server_->Start();
    }

    SqlService MakeService() const
    {
        SqlServiceOptions options;
        options.Hooks.ExtraCaFile = server_->CaFile();
        return SqlService(nullptr, nullptr, options);
    }

    QString ServerName() const { return QStringLiteral("localhost,%1").arg(server_->Port()); }
    SqlTarget WindowsTarget() const { return SqlTarget(ServerName(), QStringLiteral("master"), SqlSignIn::Windows, false); }

    // Opens the Windows target, which must fail; gives the error's message.
    QString FailedOpen()
    {
        try {
            MakeService().Open(WindowsTarget(), {});
        } catch (const SqlServerError& error) {
            EXPECT_FALSE(error.ConnectionUsable());
            return error.Message();
        }
        ADD_FAILURE() << "opened";
        return {};
    }

    // A failed open writes one "Sql" line naming the target and the error.
    void ExpectFailureLines(int count, const QString& message) const
    {
        const QStringList sql = LogFiles::LinesOfArea(logPath_, QStringLiteral("Sql"));
        ASSERT_EQ(sql.size(), count);
        EXPECT_TRUE(Matches(QStringLiteral("^Opening master on %1 with Windows sign-in after \\d+ ms failed: ")
                                .arg(QRegularExpression::escape(ServerName())),
                            sql.last()))
            << sql.last().toStdString();
        EXPECT_TRUE(sql.last().endsWith(message)) << sql.last().toStdString();
    }

    std::optional<KerberosTestRealm> realm_;
    std::optional<ScopedEnv> krb5Config_;
    std::optional<ScopedEnv> ticketCache_;
    QString logPath_;
    std::unique_ptr<Server::TdsTestServer> server_;
};

}

TEST_F(SqlKerberosSignIn, opens_a_windows_target_with_the_users_kerberos_ticket)
{
    StartServer({});
    std::unique_ptr<Tds::Connection> connection = MakeService().Open(WindowsTarget(), {});
    EXPECT_TRUE(connection->IsUsable());
    EXPECT_EQ(connection->Database(), QStringLiteral("master"));
    connection->Close();

    const auto logins = server_->Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_EQ(logins[0].KerberosPrincipal, QString::fromStdString(realm_->User));
    EXPECT_TRUE(logins[0].UserName.isEmpty());

    const QStringList sql = LogFiles::LinesOfArea(logPath_, QStringLiteral("Sql"));
    ASSERT_EQ(sql.size(), 1);
    EXPECT_TRUE(Matches(QStringLiteral("^Opened master on localhost,%1 with Windows sign-in in \\d+ ms, SQL Server "
                                       "16\\.00\\.4135$")
                            .arg(realm_->ServicePort),
                        sql[0]))
        << sql[0].toStdString();
}

TEST_F(SqlKerberosSignIn, fails_in_kerberos_before_any_login_without_a_ticket_for_the_server)
{
    struct Case {
        const char* what;
        bool onTheServicePort;
        bool emptyTicketCache;
        QString reason;  // in GSSAPI's words, after the client's own sentence
    };
    const Case cases[] = {
        {"a port that no service principal names", false, false, QStringLiteral("not found in Kerberos database")},
        {"a ticket cache holding no ticket", true, true, QStringLiteral("No credentials were supplied")},
    };
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir emptyCacheFolder;
        std::optional<ScopedEnv> emptyCache;
        if (c.emptyTicketCache)
            emptyCache.emplace("KRB5CCNAME", "FILE:" + (emptyCacheFolder.path() + QStringLiteral("/ccache")).toStdString());
        StartServer({.OnTheServicePort = c.onTheServicePort});

        const QString message = FailedOpen();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Windows sign-in through Kerberos failed: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_TRUE(server_->Logins().isEmpty());
        ExpectFailureLines(++failures, message);
    }
}

TEST_F(SqlKerberosSignIn, a_server_without_the_service_keys_refuses_the_sign_in_as_untrusted)
{
    StartServer({.Keytab = QStringLiteral("/nonexistent/quillfen.keytab")});
    const QString message = FailedOpen();
    EXPECT_EQ(message, QStringLiteral("Login failed. The login is from an untrusted domain and cannot be used with "
                                      "Integrated authentication."));
    const auto logins = server_->Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_FALSE(logins[0].Accepted);
    EXPECT_TRUE(logins[0].KerberosPrincipal.isEmpty());
    ExpectFailureLines(1, message);
}

TEST_F(SqlKerberosSignIn, a_server_that_does_not_prove_its_identity_is_not_trusted)
{
    StartServer({.WithholdsFinalToken = true});
    const QString message = FailedOpen();
    EXPECT_EQ(message, QStringLiteral("localhost accepted the Windows sign-in without proving its own identity through "
                                      "Kerberos, so the connection was closed."));
    ExpectFailureLines(1, message);
}
