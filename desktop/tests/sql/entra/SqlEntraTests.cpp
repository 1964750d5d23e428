// Entra sign-in to SQL from end to end: a real sign-in service signs in through
// the browser stand-in, its credential goes into a real SqlService, and the TDS
// test server takes only tokens that the loopback Entra stand-in issued.

#include "core/SignIn/SignInFixture.h"

#include "core/Identity/SignInMode.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/SqlServerError.h"
#include "sql/SqlService.h"
#include "support/QtPrinters.h"
#include "support/tds/TdsTestServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace Quillfen;
using namespace Quillfen::Sql;
using Quillfen::Core::Identity::ITokenCredential;
using Quillfen::Core::Identity::SignInMode;
namespace Server = Quillfen::Testing::Tds;

namespace {

const QString AzureSql = QStringLiteral("https://database.windows.net/");
const QString HomeTenant = QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47");

class SqlEntraSignIn : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        auto signIn = Service();
        signIn->SignIn({});
        credential_ = signIn->GetCredential(SignInMode::Browser, {});
        tokenAsksAfterSignIn_ = TokenAsks().size();
    }

    enum class Tokens { FromTheStandIn, None };

    // A server whose FEDAUTHINFO names the resource and an authority on the stand-in.
    void StartServer(const QString& resource, const QString& authorityPath, Tokens accepted = Tokens::FromTheStandIn)
    {
        Server::ServerOptions options;
        options.FedAuthSpn = resource;
        options.FedAuthStsUrl = entra.AuthorityHost() + authorityPath;
        if (accepted == Tokens::FromTheStandIn)
            options.AcceptsAccessToken = [this](const QString& token) { return IssuedByTheStandIn(token); };
        server_ = std::make_unique<Server::TdsTestServer>(options);
        server_->Start();
    }

    // A token is genuine when the stand-in gave it out as an access token; what
    // the server was shown is kept.
    bool IssuedByTheStandIn(const QString& token)
    {
        const std::lock_guard lock(seenLock_);
        seenTokens_.append(token);
        const std::vector<std::string> issued = entra.IssuedSecrets();
        return token.startsWith(QStringLiteral("access-"))
            && std::find(issued.begin(), issued.end(), token.toStdString()) != issued.end();
    }

    SqlService MakeService(std::shared_ptr<ITokenCredential> credential) const
    {
        SqlServiceOptions options;
        options.Hooks.ExtraCaFile = server_->CaFile();
        return SqlService(std::move(credential), nullptr, options);
    }

    QString ServerName() const { return QStringLiteral("127.0.0.1,%1").arg(server_->Port()); }
    SqlTarget EntraTarget(bool trustServerCertificate = false) const
    {
        return SqlTarget(ServerName(), QStringLiteral("master"), SqlSignIn::Entra, trustServerCertificate);
    }

    // Token grants the stand-in received after the sign-in (the sign-in's own are
    // left out): the tenant in the address and the scopes asked.
    struct TokenAsk {
        std::string Tenant;
        QString Scope;
    };
    std::vector<TokenAsk> TokenAsks() const
    {
        std::vector<TokenAsk> asks;
        for (const auto& request : const_cast<SqlEntraSignIn*>(this)->entra.Server().Received()) {
            if (request.Method != "POST" || !request.Path.ends_with("/oauth2/v2.0/token"))
                continue;
            const std::string tenant = request.Path.substr(1, request.Path.find('/', 1) - 1);
            asks.push_back({tenant, Quillfen::Testing::Entra::FormValue(request.Body, "scope")});
        }
        return asks;
    }
    std::vector<TokenAsk> TokenAsksSinceSignIn() const
    {
        std::vector<TokenAsk> asks = TokenAsks();
        asks.erase(asks.begin(), asks.begin() + qsizetype(std::min(asks.size(), tokenAsksAfterSignIn_)));
        return asks;
    }

    void ExpectNoSecretInTheLog() const
    {
        const QString log = AllLogText();
        for (const std::string& secret : entra.IssuedSecrets())
            EXPECT_FALSE(log.contains(QString::fromStdString(secret))) << "a token reached the log";
    }

    QStringList SeenTokens()
    {
        const std::lock_guard lock(seenLock_);
        return seenTokens_;
    }

    std::shared_ptr<ITokenCredential> credential_;
    std::unique_ptr<Server::TdsTestServer> server_;
    std::size_t tokenAsksAfterSignIn_ = 0;
    std::mutex seenLock_;
    QStringList seenTokens_;
};

bool Matches(const QString& pattern, const QString& text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

}

TEST_F(SqlEntraSignIn, opens_with_a_token_from_the_signed_in_account_for_the_announced_tenant)
{
    StartServer(AzureSql, QStringLiteral("/other-tenant"));
    SqlService service = MakeService(credential_);

    std::unique_ptr<Tds::Connection> connection = service.Open(EntraTarget(), {});
    EXPECT_TRUE(connection->IsUsable());
    EXPECT_EQ(connection->Database(), QStringLiteral("master"));
    connection->Close();

    const std::vector<TokenAsk> asks = TokenAsksSinceSignIn();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].Tenant, "other-tenant");
    EXPECT_TRUE(asks[0].Scope.split(QLatin1Char(' ')).contains(QStringLiteral("https://database.windows.net/.default")))
        << asks[0].Scope.toStdString();
    EXPECT_EQ(SeenTokens(), QStringList{QString::fromStdString(entra.LastAccessToken())});
    const auto logins = server_->Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].UsedAccessToken);
    EXPECT_TRUE(logins[0].Accepted);

    const QStringList sql = LinesOf(QStringLiteral("Sql"));
    ASSERT_EQ(sql.size(), 1);
    EXPECT_TRUE(Matches(QStringLiteral("^Opened master on 127\\.0\\.0\\.1,\\d+ with Entra in \\d+ ms, SQL Server "
                                       "16\\.00\\.4135$"),
                        sql[0]))
        << sql[0].toStdString();
    ExpectNoSecretInTheLog();
}

TEST_F(SqlEntraSignIn, a_common_or_organizations_authority_asks_in_the_home_tenant)
{
    // The stand-in is asked only when no token for that tenant is cached yet.
    struct Case {
        const char* authorityPath;
        std::string tenantAsked;
        QString tokenLine;
        bool asksTheStandIn;
    };
    const Case cases[] = {
        {"/common", HomeTenant.toStdString(), QStringLiteral("the home tenant"), true},
        {"/Organizations/", HomeTenant.toStdString(), QStringLiteral("the home tenant"), false},
        {"", HomeTenant.toStdString(), QStringLiteral("the home tenant"), false},
        {"/other-tenant/", "other-tenant", QStringLiteral("tenant other-tenant"), true},
    };
    std::size_t asked = tokenAsksAfterSignIn_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authorityPath);
        StartServer(AzureSql, QString::fromLatin1(c.authorityPath));
        SqlService service = MakeService(credential_);
        EXPECT_TRUE(service.Open(EntraTarget(), {})->IsUsable());

        const std::vector<TokenAsk> asks = TokenAsks();
        ASSERT_EQ(asks.size(), asked + (c.asksTheStandIn ? 1 : 0));
        asked = asks.size();
        if (c.asksTheStandIn) {
            EXPECT_EQ(asks.back().Tenant, c.tenantAsked);
        }
        const QStringList tokenLines = LinesOf(QStringLiteral("Token"));
        ASSERT_FALSE(tokenLines.isEmpty());
        EXPECT_TRUE(tokenLines.last().startsWith(QStringLiteral("Got a token for https://database.windows.net/.default in ")
                                                 + c.tokenLine + QStringLiteral(" with ")))
            << tokenLines.last().toStdString();
    }
}

TEST_F(SqlEntraSignIn, refuses_before_any_token_is_asked_for_or_sent)
{
    struct Case {
        const char* what;
        QString resource;
        bool trustServerCertificate;
        bool signedIn;
        QString message;  // a pattern
        bool logged;
    };
    const Case cases[] = {
        {"a resource outside Azure SQL", QStringLiteral("https://evil.example/"), false, true,
         QStringLiteral("^127\\.0\\.0\\.1,\\d+ asked for an Entra token for https://evil\\.example/, which is not an "
                        "Azure SQL endpoint, so none was sent\\.$"),
         true},
        {"an Azure SQL look-alike host", QStringLiteral("https://database.windows.net.evil.example/"), false, true,
         QStringLiteral("^127\\.0\\.0\\.1,\\d+ asked for an Entra token for https://database\\.windows\\.net\\.evil\\."
                        "example/, which is not an Azure SQL endpoint, so none was sent\\.$"),
         true},
        {"an unverified certificate", AzureSql, true, true,
         QStringLiteral("^Entra sign-in to 127\\.0\\.0\\.1 needs a verified server certificate; turn off trusting "
                        "the server certificate for this database\\.$"),
         true},
        {"no signed-in account", AzureSql, false, false,
         QStringLiteral("^Sign in to Quillfen first\\. Entra sign-in to SQL and listing Azure databases need it\\.$"),
         false},
    };
    int failureLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartServer(c.resource, QStringLiteral("/other-tenant"));
        SqlService service = MakeService(c.signedIn ? credential_ : nullptr);
        try {
            service.Open(EntraTarget(c.trustServerCertificate), {});
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_TRUE(Matches(c.message, error.Message())) << error.Message().toStdString();
        }
        EXPECT_TRUE(TokenAsksSinceSignIn().empty());
        EXPECT_TRUE(SeenTokens().isEmpty());
        for (const auto& login : server_->Logins())
            EXPECT_FALSE(login.UsedAccessToken);

        if (c.logged)
            ++failureLines;
        const QStringList sql = LinesOf(QStringLiteral("Sql"));
        ASSERT_EQ(sql.size(), failureLines);
        if (c.logged) {
            EXPECT_TRUE(Matches(QStringLiteral("^Opening master on 127\\.0\\.0\\.1,\\d+ with Entra(, trusting its "
                                               "certificate)? after \\d+ ms failed: "),
                                sql.last()))
                << sql.last().toStdString();
        }
    }
    ExpectNoSecretInTheLog();
}

TEST_F(SqlEntraSignIn, a_token_the_server_refuses_fails_with_the_servers_error_and_a_failure_line)
{
    StartServer(AzureSql, QStringLiteral("/other-tenant"), Tokens::None);
    SqlService service = MakeService(credential_);
    try {
        service.Open(EntraTarget(), {});
        FAIL() << "opened";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), 18456);
        EXPECT_EQ(error.Message(), QStringLiteral("Login failed for user '<token-identified principal>'."));
    }
    EXPECT_EQ(TokenAsksSinceSignIn().size(), 1u);
    const auto logins = server_->Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].UsedAccessToken);
    EXPECT_FALSE(logins[0].Accepted);

    const QStringList sql = LinesOf(QStringLiteral("Sql"));
    ASSERT_EQ(sql.size(), 1);
    EXPECT_TRUE(Matches(QStringLiteral("^Opening master on 127\\.0\\.0\\.1,\\d+ with Entra after \\d+ ms failed: "
                                       "[\\w:]*SqlServerError: Login failed for user '<token-identified principal>'\\."),
                        sql[0]))
        << sql[0].toStdString();
    ExpectNoSecretInTheLog();
}
