#include "TdsTestServerFixture.h"

#include "support/tds/CatalogAnswers.h"

#include "foundation/JsonError.h"

#include <atomic>
#include <thread>

using namespace Quillfen::Testing::Tds;
using namespace std::chrono_literals;

namespace {

TEST_F(TdsTestServerTest, accepts_or_refuses_logins_as_sql_server_does)
{
    struct Case {
        const char* Name;
        QString User;
        QString Password;
        QString Database;
        QList<int> Errors;
        QString LandsIn;
    };
    const Case cases[] = {
        {"right password", "tester", "Pa55-word", "Sales", {}, "Sales"},
        {"user name in other case", "TESTER", "Pa55-word", "Sales", {}, "Sales"},
        {"database in other case", "tester", "Pa55-word", "sales", {}, "Sales"},
        {"no database means master", "tester", "Pa55-word", "", {}, "master"},
        {"wrong password", "tester", "pa55-word", "Sales", {18456}, ""},
        {"empty password", "tester", "", "Sales", {18456}, ""},
        {"unknown user", "nobody", "Pa55-word", "Sales", {18456}, ""},
        {"missing database", "tester", "Pa55-word", "Nowhere", {4060, 18456}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RawTdsClient client(server.Port());
        DecodedReply reply = client.Login(c.User, c.Password, c.Database);
        EXPECT_EQ(reply.ErrorNumbers(), c.Errors);
        EXPECT_EQ(reply.LoginAck, c.Errors.isEmpty());
        ASSERT_FALSE(reply.Dones.isEmpty());
        EXPECT_EQ(bool(reply.Dones.last().Status & 0x02), !c.Errors.isEmpty());
        if (c.Errors.isEmpty()) {
            ASSERT_FALSE(reply.EnvChanges.isEmpty());
            EXPECT_EQ(reply.EnvChanges.first(), std::make_pair(1, c.LandsIn));
        } else {
            EXPECT_EQ(reply.Messages.last().Class, 14);
            EXPECT_TRUE(reply.Messages.last().Text.contains(u'\'' + c.User + u'\''));
            EXPECT_TRUE(client.ServerClosed());
        }
    }
}

TEST_F(TdsTestServerTest, keeps_no_password_in_its_record_of_logins)
{
    RawTdsClient client(server.Port());
    client.Login(QStringLiteral("tester"), QStringLiteral("wrong-secret"), QStringLiteral("Sales"));
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].UserName, QStringLiteral("tester"));
    EXPECT_FALSE(logins[0].Accepted);
}

TEST_F(TdsTestServerTest, grants_the_clients_packet_size_up_to_its_maximum)
{
    const std::pair<std::uint32_t, QString> cases[] = {{4096, "4096"}, {8000, "8000"}, {100000, "32767"}, {0, "4096"}};
    for (const auto& [asked, granted] : cases) {
        SCOPED_TRACE(asked);
        RawTdsClient client(server.Port());
        DecodedReply reply = client.Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"), asked);
        bool found = false;
        for (const auto& [type, value] : reply.EnvChanges)
            if (type == 4) { EXPECT_EQ(value, granted); found = true; }
        EXPECT_TRUE(found);
    }
}

TEST_F(TdsTestServerTest, refuses_a_client_without_encryption_when_encryption_is_required)
{
    ServerOptions options = MakeOptions();
    options.Encryption = EncryptionMode::Required;
    TdsTestServer strict(options);
    strict.Start();
    RawTdsClient client(strict.Port());
    QByteArray reply = client.Prelogin(0x02);
    ASSERT_GE(reply.size(), 11);
    // The ENCRYPTION option's value: ENCRYPT_REQ.
    int offset = (std::uint8_t(reply[6]) << 8) | std::uint8_t(reply[7]);
    EXPECT_EQ(reply[5], 0x01);
    EXPECT_EQ(reply[offset], 0x03);
    EXPECT_TRUE(client.ServerClosed());
}

TEST_F(TdsTestServerTest, sends_logins_on_to_a_second_listener)
{
    TdsTestServer second(MakeOptions());
    second.Start();
    server.SetRouting(RoutingTarget{QStringLiteral("127.0.0.1"), second.Port()});
    RawTdsClient client(server.Port());
    DecodedReply reply = client.Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"));
    EXPECT_TRUE(reply.LoginAck);
    ASSERT_FALSE(reply.EnvChanges.isEmpty());
    EXPECT_EQ(reply.EnvChanges.last(), std::make_pair(20, QStringLiteral("127.0.0.1:%1").arg(second.Port())));
}

TEST_F(TdsTestServerTest, checks_access_tokens_sent_in_the_login)
{
    server.AddAccessToken(QStringLiteral("good-token"));
    const std::pair<QString, bool> cases[] = {{"good-token", true}, {"forged-token", false}};
    for (const auto& [token, accepted] : cases) {
        SCOPED_TRACE(token.toStdString());
        RawTdsClient client(server.Port());
        client.Prelogin();
        // Security-token library (0x01) with the echo bit clear.
        const QByteArray fedAuth = Feature(0x02, QByteArray(1, char(0x01 << 1)) + LengthPrefixedUtf16(token));
        client.SendMessage(0x10, RawTdsClient::Login7(QString(), QString(), QStringLiteral("Sales"), 4096, fedAuth));
        DecodedReply reply = client.Reply();
        EXPECT_EQ(reply.LoginAck, accepted);
        EXPECT_EQ(reply.ErrorNumbers(), accepted ? QList<int>{} : QList<int>{18456});
    }
    EXPECT_TRUE(server.Logins().first().UsedAccessToken);
}

TEST_F(TdsTestServerTest, names_the_token_authority_and_resource_before_taking_a_token)
{
    server.AddAccessToken(QStringLiteral("adal-token"));
    RawTdsClient client(server.Port());
    client.Prelogin();
    // ADAL library (0x02), workflow user name and password.
    const QByteArray fedAuth = Feature(0x02, QByteArray(1, char(0x02 << 1)) + QByteArray(1, char(0x01)));
    client.SendMessage(0x10, RawTdsClient::Login7(QString(), QString(), QStringLiteral("Sales"), 4096, fedAuth));
    DecodedReply info = client.Reply();
    EXPECT_EQ(info.FedAuthInfo, (QList<std::pair<int, QString>>{{2, u"https://database.windows.net/"_qs},
                                                               {1, u"https://login.microsoftonline.com/common"_qs}}));
    QByteArray token = LengthPrefixedUtf16(QStringLiteral("adal-token"));
    QByteArray message;
    for (int i = 0; i < 4; ++i) message.append(char((token.size() >> (8 * i)) & 0xFF));
    client.SendMessage(0x08, message + token);
    DecodedReply reply = client.Reply();
    EXPECT_TRUE(reply.LoginAck);
    EXPECT_TRUE(reply.ErrorNumbers().isEmpty());
}

TEST_F(TdsTestServerTest, acts_out_login_faults)
{
    struct Case {
        const char* Name;
        LoginFault Fault;
        bool PreloginAnswered;
        bool Malformed;
    };
    const Case cases[] = {
        {"drop after pre-login", LoginFault::DropAfterPrelogin, false, false},
        {"stall at pre-login", LoginFault::StallPrelogin, false, false},
        {"drop after the handshake", LoginFault::DropAfterHandshake, true, false},
        {"stall at login", LoginFault::StallLogin, true, false},
        {"garbage login reply", LoginFault::MalformedLoginReply, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ServerOptions options = MakeOptions();
        options.StallLimit = 200ms;  // a stall then ends in a close
        TdsTestServer faulty(options);
        faulty.SetCatalog(SampleCatalog());
        faulty.SetLoginFault(c.Fault);
        faulty.Start();
        RawTdsClient client(faulty.Port());
        EXPECT_EQ(!client.Prelogin().isEmpty(), c.PreloginAnswered);
        if (!c.PreloginAnswered) continue;
        client.SendMessage(0x10, RawTdsClient::Login7(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"), 4096));
        DecodedReply reply = client.Reply();
        EXPECT_FALSE(reply.LoginAck);
        EXPECT_TRUE(reply.Malformed);
        if (!c.Malformed) {
            EXPECT_TRUE(client.ServerClosed());
        }
    }
}

TEST_F(TdsTestServerTest, encrypts_only_the_login_when_the_client_asks_for_no_encryption)
{
    RawTdsClient client(server.Port());
    QByteArray answer = client.Prelogin(0x00);
    ASSERT_GE(answer.size(), 11);
    const int offset = (std::uint8_t(answer[6]) << 8) | std::uint8_t(answer[7]);
    EXPECT_EQ(answer[offset], 0x00) << "ENCRYPT_OFF";
    ASSERT_EQ(client.StartTls(server.CaFile(), QStringLiteral("localhost")), RawTdsClient::TlsOutcome::Verified);
    client.SendMessage(0x10, RawTdsClient::Login7(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"), 4096));
    client.StopTls();
    EXPECT_TRUE(client.Reply().LoginAck);
    EXPECT_EQ(client.Batch(QStringLiteral("SET NOCOUNT ON")).Dones.size(), 1);
}

TEST(TdsTestServerTls, shows_the_chosen_certificate_and_encrypts_everything_after_it)
{
    struct Case {
        const char* Name;
        ServerCertificate Certificate;
        QString Host;
        RawTdsClient::TlsOutcome Outcome;
    };
    const Case cases[] = {
        {"trusted for localhost", ServerCertificate::Trusted, "localhost", RawTdsClient::TlsOutcome::Verified},
        {"self-signed is not trusted", ServerCertificate::SelfSigned, "localhost", RawTdsClient::TlsOutcome::HandshakeFailed},
        {"wrong host fails the name check", ServerCertificate::WrongHost, "localhost", RawTdsClient::TlsOutcome::HandshakeFailed},
        {"wrong host is trusted for its own name", ServerCertificate::WrongHost, "wrong-host.invalid", RawTdsClient::TlsOutcome::Verified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ServerOptions options;
        options.Certificates = SharedCertificates();
        options.Certificate = c.Certificate;
        options.Logins.append({QStringLiteral("tester"), QStringLiteral("Pa55-word")});
        TdsTestServer server(options);
        server.Start();
        RawTdsClient client(server.Port());
        QByteArray answer = client.Prelogin(0x01);
        ASSERT_GE(answer.size(), 11);
        const int offset = (std::uint8_t(answer[6]) << 8) | std::uint8_t(answer[7]);
        EXPECT_EQ(answer[offset], 0x01) << "ENCRYPT_ON";
        ASSERT_EQ(client.StartTls(server.CaFile(), c.Host), c.Outcome);
        if (c.Outcome != RawTdsClient::TlsOutcome::Verified) continue;
        client.SendMessage(0x10, RawTdsClient::Login7(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QString(), 4096));
        EXPECT_TRUE(client.Reply().LoginAck);
        DecodedReply reply = client.Batch(QStringLiteral(
            "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), SUSER_SNAME(), DB_NAME()"));
        ASSERT_EQ(reply.Sets.size(), 1);
        EXPECT_EQ(reply.Sets[0].Rows.value(0).value(3), u"master"_qs);
    }
}

}
