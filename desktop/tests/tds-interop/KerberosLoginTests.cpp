// Integrated sign-in as the server sees it from a raw client: tokens that are
// not a client's genuine Kerberos ticket are refused the way SQL Server refuses
// them, and the server goes on serving.

#include "TdsTestServerFixture.h"

#include "support/KerberosTestRealm.h"
#include "support/ScopedEnv.h"

#include <cstdio>

using namespace Quillfen::Testing::Tds;

namespace {

constexpr int UntrustedDomain = 18452;

TEST_F(TdsTestServerTest, refuses_an_integrated_sign_in_whose_token_it_cannot_accept)
{
    const std::optional<Quillfen::Testing::KerberosTestRealm> realm = Quillfen::Testing::KerberosTestRealm::FromEnvironment();
    struct Case {
        const char* Name;
        bool NeedsRealm;
        QString Keytab;
        QByteArray Token;
    };
    const QString realKeytab = realm ? QString::fromStdString(realm->ServiceKeytab) : QString();
    const Case cases[] = {
        {"garbage", true, realKeytab, QByteArrayLiteral("not a token at all")},
        // The SPNEGO application tag and mechanism, then nothing.
        {"an SPNEGO token cut short", true, realKeytab, QByteArray::fromHex("600806062b0601050502")},
        {"a Kerberos request with a made-up ticket", true, realKeytab,
         QByteArray::fromHex("601406092a864886f712010202010061053003020105")},
        {"no keytab configured", false, QString(), QByteArrayLiteral("not a token at all")},
        {"a keytab that is not there", false, QStringLiteral("/nonexistent/quillfen.keytab"),
         QByteArrayLiteral("not a token at all")},
    };
    std::optional<Quillfen::Testing::ScopedEnv> realmConfig;
    if (realm)
        realmConfig.emplace("KRB5_CONFIG", realm->Config);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsRealm && !realm) {
            std::printf("skipped \"%s\": no test realm (scripts/start-test-kdc)\n", c.Name);
            continue;
        }
        ServerOptions options = MakeOptions();
        options.KerberosKeytab = c.Keytab;
        TdsTestServer kerberized(options);
        kerberized.Start();

        RawTdsClient client(kerberized.Port());
        ASSERT_FALSE(client.Prelogin().isEmpty());
        client.SendMessage(0x10, RawTdsClient::Login7({}, {}, {}, 4096, {}, c.Token));
        const DecodedReply reply = client.Reply();
        EXPECT_FALSE(reply.LoginAck);
        EXPECT_EQ(reply.ErrorNumbers(), QList<int>{UntrustedDomain});
        ASSERT_FALSE(reply.Messages.isEmpty());
        EXPECT_EQ(reply.Messages.last().Text,
                  QStringLiteral("Login failed. The login is from an untrusted domain and cannot be used with "
                                 "Integrated authentication."));
        EXPECT_TRUE(client.ServerClosed());

        const auto logins = kerberized.Logins();
        ASSERT_EQ(logins.size(), 1);
        EXPECT_FALSE(logins[0].Accepted);
        EXPECT_TRUE(logins[0].KerberosPrincipal.isEmpty());
        // Still serving.
        RawTdsClient next(kerberized.Port());
        EXPECT_TRUE(next.Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QString()).LoginAck);
    }
}

TEST_F(TdsTestServerTest, closes_without_a_word_on_an_sspi_field_outside_the_login)
{
    QByteArray login = RawTdsClient::Login7({}, {}, {}, 4096, {}, QByteArrayLiteral("token"));
    // cbSSPI (offset 80) now runs past the end of the LOGIN7.
    login[80] = char(0xF0);
    login[81] = char(0x7F);
    RawTdsClient client(server.Port());
    ASSERT_FALSE(client.Prelogin().isEmpty());
    client.SendMessage(0x10, login);
    EXPECT_FALSE(client.ReadMessage().has_value());
    EXPECT_TRUE(server.Logins().isEmpty());
}

}
