#include "EntraStandIn.h"
#include "PrivateTokenCache.h"

#include "platform/entra/AuthenticationFailedError.h"
#include "platform/entra/BrowserCredential.h"
#include "platform/entra/SignInRequiredError.h"
#include "platform/entra/TokenCachePersistenceError.h"

#include "foundation/ArgumentError.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <future>

using namespace Quillfen;
using namespace Quillfen::Entra;
using namespace Quillfen::Testing::Entra;

namespace {

const QString ArmScope = QStringLiteral("https://management.azure.com/.default");
const QString SqlScope = QStringLiteral("https://database.windows.net//.default");
const QString GraphScope = QStringLiteral("https://graph.microsoft.com/.default");

class BrowserCredentialTest : public ::testing::Test {
protected:
    BrowserCredentialOptions Options(std::optional<AuthenticationRecord> record = std::nullopt)
    {
        BrowserCredentialOptions options;
        options.Settings = {entra.AuthorityHost(), QString::fromLatin1(EntraStandIn::ClientId)};
        options.Record = std::move(record);
        options.CacheName = cache.Name();
        options.AdditionallyAllowedTenants = {QStringLiteral("*")};
        options.Launcher = browser.Launcher();
        return options;
    }

    AuthenticationRecord SignIn()
    {
        BrowserCredential credential(Options());
        const AuthenticationRecord record = credential.Authenticate({{ArmScope}, std::nullopt}, {});
        browser.Join();
        return record;
    }

    EntraStandIn entra;
    BrowserStandIn browser;
    PrivateTokenCache cache;
};

}

TEST_F(BrowserCredentialTest, signs_in_with_pkce_and_state_and_remembers_who_signed_in)
{
    BrowserCredential credential(Options());
    const AuthenticationRecord record = credential.Authenticate({{ArmScope}, std::nullopt}, {});

    EXPECT_EQ(record.Username, QStringLiteral("ada@contoso.example"));
    EXPECT_EQ(record.TenantId, QString::fromStdString(entra.SignedInAccount.TenantId));
    EXPECT_EQ(record.HomeAccountId,
              QString::fromStdString(entra.SignedInAccount.ObjectId + "." + entra.SignedInAccount.TenantId));
    EXPECT_EQ(record.Authority, QString::fromStdString(entra.HostAndPort()));
    EXPECT_EQ(record.ClientId, QString::fromLatin1(EntraStandIn::ClientId));
    EXPECT_EQ(record.Version, QStringLiteral("1.0"));
    EXPECT_EQ(credential.Record(), record);

    const std::vector<AuthorizeAsk> asks = entra.AuthorizeAsks();
    ASSERT_EQ(asks.size(), 1u);
    const QUrlQuery& query = asks[0].Query;
    EXPECT_EQ(asks[0].Tenant, "organizations");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_GE(query.queryItemValue(QStringLiteral("state")).size(), 32);
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded).startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              ArmScope + QStringLiteral(" openid profile offline_access"));
    // The stand-in only issues tokens for the verifier that matches the challenge.
    EXPECT_EQ(entra.CodeGrants(), 1);
    const std::vector<ListenerAnswer> answers = browser.Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Status, 200);
    EXPECT_EQ(answers[0].Body.find("code-"), std::string::npos);

    // The refresh token went to the keyring, and the access token is served from memory.
    EXPECT_TRUE(cache.RawItem().contains("refresh-"));
    const EntraToken token = credential.GetToken({{ArmScope}, std::nullopt}, {});
    EXPECT_EQ(token.Token.toStdString(), entra.LastAccessToken());
    EXPECT_EQ(entra.RefreshGrants(), 0);
}

TEST_F(BrowserCredentialTest, a_remembered_account_renews_tokens_silently_from_its_refresh_token)
{
    const AuthenticationRecord record = SignIn();
    entra.AccessTokenSeconds = 7200;

    BrowserCredential later(Options(record));
    const EntraToken sql = later.GetToken({{SqlScope}, std::nullopt}, {});
    EXPECT_EQ(entra.RefreshGrants(), 1);
    EXPECT_EQ(sql.Token.toStdString(), entra.LastAccessToken());
    EXPECT_GT(sql.ExpiresOn, QDateTime::currentDateTimeUtc().addSecs(3600));
    // Asked again: from memory, no second renewal.
    EXPECT_EQ(later.GetToken({{SqlScope}, std::nullopt}, {}), sql);
    EXPECT_EQ(entra.RefreshGrants(), 1);

    // Another scope and another tenant renew again, with the refresh token the last
    // renewal handed back.
    const EntraToken graph = later.GetToken({{GraphScope}, QStringLiteral("other-tenant")}, {});
    EXPECT_NE(graph.Token, sql.Token);
    EXPECT_NE(graph.Token.indexOf(QStringLiteral("for-other-tenant")), -1);
    const std::vector<std::string> presented = entra.PresentedRefreshTokens();
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_NE(presented[0], presented[1]);
    EXPECT_EQ(browser.Launched().size(), 1u);
}

TEST_F(BrowserCredentialTest, a_token_close_to_its_expiry_is_renewed_rather_than_handed_out)
{
    const AuthenticationRecord record = SignIn();
    entra.AccessTokenSeconds = 240; // inside the five-minute margin
    BrowserCredential later(Options(record));
    const EntraToken first = later.GetToken({{SqlScope}, std::nullopt}, {});
    const EntraToken second = later.GetToken({{SqlScope}, std::nullopt}, {});
    EXPECT_NE(first.Token, second.Token);
    EXPECT_EQ(entra.RefreshGrants(), 2);
}

TEST_F(BrowserCredentialTest, concurrent_callers_wait_for_one_renewal_and_share_its_token)
{
    const AuthenticationRecord record = SignIn();
    entra.RefreshDelay = std::chrono::milliseconds(300);
    auto credential = std::make_shared<BrowserCredential>(Options(record));

    std::vector<std::future<EntraToken>> callers;
    for (int i = 0; i < 8; ++i)
        callers.push_back(std::async(std::launch::async, [&]() { return credential->GetToken({{SqlScope}, std::nullopt}, {}); }));
    std::vector<EntraToken> tokens;
    for (auto& caller : callers) {
        ASSERT_EQ(caller.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        tokens.push_back(caller.get());
    }
    EXPECT_EQ(entra.RefreshGrants(), 1);
    for (const EntraToken& token : tokens)
        EXPECT_EQ(token, tokens.front());
}

TEST_F(BrowserCredentialTest, a_refusal_that_needs_the_user_becomes_sign_in_required_without_a_prompt)
{
    const AuthenticationRecord record = SignIn();
    const char* codes[] = {"interaction_required", "invalid_grant", "login_required", "consent_required"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        entra.RefreshError = code;
        BrowserCredential later(Options(record));
        const auto launches = browser.Launched().size();
        try {
            later.GetToken({{QStringLiteral("https://example.test/") + QLatin1String(code) + QStringLiteral("/.default")}, std::nullopt}, {});
            FAIL() << "no error";
        } catch (const SignInRequiredError& error) {
            EXPECT_EQ(error.ErrorCode(), QLatin1String(code));
        }
        EXPECT_EQ(browser.Launched().size(), launches);
    }
}

TEST_F(BrowserCredentialTest, other_refusals_are_authentication_failures_with_their_code)
{
    const AuthenticationRecord record = SignIn();
    entra.RefreshError = "invalid_scope";
    BrowserCredential later(Options(record));
    try {
        later.GetToken({{SqlScope}, std::nullopt}, {});
        FAIL() << "no error";
    } catch (const SignInRequiredError&) {
        FAIL() << "not a sign-in-required refusal";
    } catch (const AuthenticationFailedError& error) {
        EXPECT_EQ(error.ErrorCode(), QStringLiteral("invalid_scope"));
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Microsoft Entra ID refused the sign-in (invalid_scope). AADSTS70000: refused by the stand-in."));
    }
}

TEST_F(BrowserCredentialTest, without_a_remembered_account_or_refresh_token_a_sign_in_is_required)
{
    BrowserCredential none(Options());
    EXPECT_THROW(none.GetToken({{SqlScope}, std::nullopt}, {}), SignInRequiredError);

    AuthenticationRecord stranger;
    stranger.HomeAccountId = QStringLiteral("nobody.nowhere");
    stranger.TenantId = QStringLiteral("nowhere");
    BrowserCredential unknown(Options(stranger));
    EXPECT_THROW(unknown.GetToken({{SqlScope}, std::nullopt}, {}), SignInRequiredError);
    EXPECT_TRUE(browser.Launched().empty());
}

TEST_F(BrowserCredentialTest, with_automatic_sign_in_a_token_request_opens_the_browser_by_itself)
{
    BrowserCredentialOptions options = Options();
    options.AllowAutomaticAuthentication = true;
    BrowserCredential credential(options);
    const EntraToken token = credential.GetToken({{SqlScope}, std::nullopt}, {});
    EXPECT_EQ(token.Token.toStdString(), entra.LastAccessToken());
    EXPECT_EQ(browser.Launched().size(), 1u);
    EXPECT_TRUE(credential.Record().has_value());
}

TEST_F(BrowserCredentialTest, an_error_at_the_redirect_fails_with_its_code_and_echoes_nothing)
{
    entra.Outcome = EntraStandIn::BrowserOutcome::Error;
    BrowserCredential credential(Options());
    try {
        credential.Authenticate({{ArmScope}, std::nullopt}, {});
        FAIL() << "no error";
    } catch (const AuthenticationFailedError& error) {
        EXPECT_EQ(error.ErrorCode(), QStringLiteral("access_denied"));
        EXPECT_EQ(error.Message(), QStringLiteral("The sign-in in the browser did not complete (access_denied)."));
    }
    const std::vector<ListenerAnswer> answers = browser.Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Body.find("alert"), std::string::npos);
    EXPECT_EQ(entra.CodeGrants(), 0);
    EXPECT_FALSE(credential.Record().has_value());
}

TEST_F(BrowserCredentialTest, a_stop_while_waiting_for_the_browser_cancels_and_closes_the_listener)
{
    browser.Follow = false;
    BrowserCredential credential(Options());
    std::stop_source stop;
    auto signing = std::async(std::launch::async, [&]() { return credential.Authenticate({{ArmScope}, std::nullopt}, stop.get_token()); });
    // Bounded wait for the launch, which carries the listener's address.
    for (int i = 0; i < 300 && browser.Launched().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(browser.Launched().size(), 1u);
    const QUrl redirect(QUrlQuery(browser.Launched()[0]).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));

    stop.request_stop();
    ASSERT_EQ(signing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_THROW(signing.get(), OperationCanceled);
    httplib::Client client("127.0.0.1", redirect.port());
    client.set_connection_timeout(5);
    EXPECT_FALSE(client.Get("/?code=c&state=s"));
}

TEST_F(BrowserCredentialTest, a_token_cache_that_cannot_be_kept_fails_the_sign_in_with_the_persistence_failure_inside)
{
    cache.PutRawItem("this is not the cache");
    BrowserCredential credential(Options());
    try {
        credential.Authenticate({{ArmScope}, std::nullopt}, {});
        FAIL() << "no error";
    } catch (const AuthenticationFailedError& error) {
        ASSERT_TRUE(error.Inner());
        EXPECT_THROW(std::rethrow_exception(error.Inner()), TokenCachePersistenceError);
    }
    EXPECT_EQ(cache.RawItem(), QByteArray("this is not the cache"));
}

TEST_F(BrowserCredentialTest, tenants_and_scopes_that_are_not_plain_identifiers_are_refused_before_any_request)
{
    const AuthenticationRecord record = SignIn();
    const int before = entra.RefreshGrants() + static_cast<int>(entra.Server().Received().size());
    BrowserCredential later(Options(record));
    const TokenAsk asks[] = {
        {{SqlScope}, QStringLiteral("evil/../x")},
        {{SqlScope}, QStringLiteral("t?prompt=none")},
        {{QStringLiteral("scope with space")}, std::nullopt},
        {{QStringLiteral("a&b=c")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const TokenAsk& ask : asks) {
        SCOPED_TRACE(ask.Scopes.join(QLatin1Char(',')).toStdString());
        EXPECT_THROW(later.GetToken(ask, {}), ArgumentError);
        EXPECT_THROW(later.Authenticate(ask, {}), ArgumentError);
    }
    EXPECT_EQ(entra.RefreshGrants() + static_cast<int>(entra.Server().Received().size()), before);
}

TEST_F(BrowserCredentialTest, a_tenant_outside_the_allowed_ones_is_refused)
{
    const AuthenticationRecord record = SignIn();
    BrowserCredentialOptions options = Options(record);
    options.AdditionallyAllowedTenants = {QStringLiteral("other-tenant")};
    BrowserCredential later(options);
    EXPECT_NO_THROW(later.GetToken({{SqlScope}, QStringLiteral("other-tenant")}, {}));
    EXPECT_THROW(later.GetToken({{SqlScope}, QStringLiteral("third-tenant")}, {}), AuthenticationFailedError);
}
