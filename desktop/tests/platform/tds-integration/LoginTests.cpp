#include "ServerFixture.h"

#include "../tds/FakeBrowser.h"

#include "foundation/ArgumentError.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "foundation/TlsAuthenticationError.h"
#include "support/QtPrinters.h"

#include <functional>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

class Login : public ServerFixture {};

// The error a failed open raises, or a failure when it opens.
SqlServerError OpenFailure(const std::function<void()>& open)
{
    try {
        open();
    } catch (const SqlServerError& error) {
        return error;
    }
    ADD_FAILURE() << "the open succeeded";
    return SqlServerError(QString(), 0, false);
}

}

TEST_F(Login, opens_an_encrypted_verified_connection_and_reports_the_server)
{
    const auto connection = Open(Settings());
    EXPECT_TRUE(connection->IsUsable());
    EXPECT_TRUE(connection->CertificateVerified());
    EXPECT_EQ(connection->ServerVersion(), QStringLiteral("16.00.4135"));
    EXPECT_EQ(connection->Database(), QStringLiteral("master"));
    const auto logins = TestServer().Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].UserName, QStringLiteral("finder"));
    EXPECT_EQ(logins[0].AppName, QStringLiteral("Quillfen"));
    EXPECT_EQ(logins[0].TdsVersion, 0x74000004u);
    EXPECT_EQ(logins[0].PacketSize, 8000u);
}

TEST_F(Login, accepts_the_server_names_users_type)
{
    const QString port = QString::number(TestServer().Port());
    const QStringList names{QStringLiteral("127.0.0.1,") + port, QStringLiteral("tcp:localhost,") + port,
                            QStringLiteral("localhost, ") + port, QStringLiteral("(local),") + port,
                            QStringLiteral(".,") + port};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ConnectionSettings settings = Settings();
        settings.Server = name;
        EXPECT_TRUE(Open(settings)->IsUsable());
    }
}

TEST_F(Login, refuses_a_wrong_password_with_18456)
{
    ConnectionSettings settings = Settings();
    settings.Password = SecretText(QStringLiteral("not-it"));
    const SqlServerError error = OpenFailure([&]() { Open(settings); });
    EXPECT_EQ(error.Number(), 18456);
    EXPECT_FALSE(error.ConnectionUsable());
    EXPECT_FALSE(error.Message().contains(QStringLiteral("not-it")));
}

TEST_F(Login, refuses_a_missing_database)
{
    ConnectionSettings settings = Settings();
    settings.Database = QStringLiteral("NoSuchDatabase");
    const SqlServerError error = OpenFailure([&]() { Open(settings); });
    EXPECT_TRUE(error.Number() == 4060 || error.Number() == 18456) << error.Number();
}

TEST_F(Login, refuses_certificates_it_cannot_verify)
{
    struct Case {
        const char* Name;
        Server::ServerCertificate Certificate;
        QString Host;  // empty: 127.0.0.1
        bool AddCa;
    };
    const Case cases[] = {
        {"self-signed", Server::ServerCertificate::SelfSigned, {}, true},
        {"wrong host", Server::ServerCertificate::WrongHost, {}, true},
        {"unknown CA", Server::ServerCertificate::Trusted, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Server::ServerOptions options;
        options.Certificate = c.Certificate;
        StartServer(options);
        TestHooks hooks = Hooks();
        if (!c.AddCa)
            hooks.ExtraCaFile.clear();
        const SqlServerError error = OpenFailure([&]() { Connection::Open(Settings(), {}, hooks); });
        ASSERT_TRUE(error.Inner());
        try {
            std::rethrow_exception(error.Inner());
        } catch (const TlsAuthenticationError& tls) {
            EXPECT_FALSE(tls.Message().isEmpty());
        } catch (...) {
            ADD_FAILURE() << "the inner error is not a TLS authentication error";
        }
        EXPECT_TRUE(TestServer().Logins().isEmpty()) << "a login was sent to an unverified server";
    }
}

TEST_F(Login, trusts_any_certificate_when_asked_yet_still_encrypts)
{
    Server::ServerOptions options;
    options.Certificate = Server::ServerCertificate::SelfSigned;
    StartServer(options);
    ConnectionSettings settings = Settings();
    settings.TrustServerCertificate = true;
    const auto connection = Connection::Open(settings, {}, TestHooks{});
    EXPECT_TRUE(connection->IsUsable());
    EXPECT_FALSE(connection->CertificateVerified());
}

TEST_F(Login, refuses_a_server_without_full_encryption_before_sending_the_login)
{
    for (const auto mode : {Server::EncryptionMode::NotSupported}) {
        Server::ServerOptions options;
        options.Encryption = mode;
        StartServer(options);
        const SqlServerError error = OpenFailure([&]() { Open(Settings()); });
        EXPECT_TRUE(error.Message().contains(QStringLiteral("encrypt"))) << error.Message().toStdString();
        EXPECT_TRUE(TestServer().Logins().isEmpty());
    }
}

TEST_F(Login, follows_routing_to_another_server_and_verifies_it)
{
    Server::ServerOptions options;
    options.Certificates = TestServer().Certificates();
    auto target = std::make_unique<Server::TdsTestServer>(options);
    target->AddLogin(QString::fromLatin1(User), QString::fromLatin1(Password));
    target->Start();
    TestServer().SetRouting(Server::RoutingTarget{QStringLiteral("localhost"), target->Port()});
    const auto connection = Open(Settings());
    EXPECT_TRUE(connection->IsUsable());
    EXPECT_TRUE(connection->CertificateVerified());
    ASSERT_EQ(target->Logins().size(), 1);
    EXPECT_EQ(target->Logins()[0].ServerName, QStringLiteral("localhost"));
}

TEST_F(Login, login_faults_fail_cleanly)
{
    struct Case {
        const char* Name;
        Server::LoginFault Fault;
        bool Timeout;
    };
    const Case cases[] = {
        {"drop after pre-login", Server::LoginFault::DropAfterPrelogin, false},
        {"drop after handshake", Server::LoginFault::DropAfterHandshake, false},
        {"malformed login reply", Server::LoginFault::MalformedLoginReply, false},
        {"stalled pre-login", Server::LoginFault::StallPrelogin, true},
        {"stalled login", Server::LoginFault::StallLogin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestServer().SetLoginFault(c.Fault);
        ConnectionSettings settings = Settings();
        settings.ConnectTimeout = std::chrono::milliseconds(700);
        const SqlServerError error = OpenFailure([&]() { Open(settings); });
        EXPECT_FALSE(error.ConnectionUsable());
        if (c.Timeout)
            EXPECT_EQ(error.Number(), SqlServerError::TimeoutNumber);
        else
            EXPECT_NE(error.Number(), SqlServerError::TimeoutNumber);
    }
}

TEST_F(Login, a_stop_during_the_open_releases_the_caller_at_once)
{
    TestServer().SetLoginFault(Server::LoginFault::StallLogin);
    std::stop_source stop;
    std::thread stopper([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(Open(Settings(), stop.get_token()), OperationCanceled);
    stopper.join();
    // A hang guard only: the connect deadline is 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(Login, refuses_login_texts_longer_than_sql_server_takes_before_connecting)
{
    const QString tooLong(129, u'a');
    const std::function<void(ConnectionSettings&)> changes[] = {
        [&](ConnectionSettings& s) { s.UserName = tooLong; },
        [&](ConnectionSettings& s) { s.Password = SecretText(tooLong); },
        [&](ConnectionSettings& s) { s.Database = tooLong; },
    };
    for (const auto& change : changes) {
        ConnectionSettings settings = Settings();
        change(settings);
        EXPECT_THROW(Open(settings), ArgumentError);
    }
    EXPECT_EQ(TestServer().ConnectionCount(), 0);
}

TEST_F(Login, finds_a_named_instance_through_the_browser)
{
    FakeBrowser browser(BrowserResponse(
        QStringLiteral("ServerName;TEST;InstanceName;FINDER;IsClustered;No;Version;16.0;tcp;%1;;")
            .arg(TestServer().Port())
            .toLatin1()));
    ConnectionSettings settings = Settings();
    settings.Server = QStringLiteral("127.0.0.1\\FINDER");
    TestHooks hooks = Hooks();
    hooks.BrowserPort = browser.Port();
    EXPECT_TRUE(Connection::Open(settings, {}, hooks)->IsUsable());
    EXPECT_EQ(browser.Request(), QByteArray("\x04" "FINDER\0", 8));
}
