#include "LoggedTest.h"

#include "core/Diagnostics/DiagnosticCredential.h"

#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace Quillfen;
using namespace Quillfen::Core::Diagnostics;
using namespace Quillfen::Core::Identity;

namespace {

QUILLFEN_DECLARE_ERROR(SignInRefused, Error);

// The credential being wrapped: answers from a function and remembers what it was
// asked.
class ScriptedCredential : public ITokenCredential {
public:
    explicit ScriptedCredential(std::function<AccessToken(const TokenRequest&)> answer)
        : answer_(std::move(answer)) {}

    AccessToken GetToken(const TokenRequest& request, std::stop_token) override
    {
        Asked.push_back(request);
        return answer_(request);
    }

    std::vector<TokenRequest> Asked;

private:
    std::function<AccessToken(const TokenRequest&)> answer_;
};

const QString SecretToken = QStringLiteral("eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9.c2VjcmV0.c2lnbmF0dXJl");

AccessToken TokenUntil(const QDateTime& expiry)
{
    return {SecretToken, expiry};
}

bool Matches(const QString& line, const QString& pattern)
{
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(line).hasMatch();
}

class DiagnosticCredentialTest : public LoggedTest {};

}

TEST_F(DiagnosticCredentialTest, logs_each_token_with_scopes_tenant_route_time_and_expiry_in_utc)
{
    const QDateTime expiry(QDate(2026, 5, 4), QTime(15, 45, 7), QTimeZone(2 * 3600));
    struct Case {
        QStringList Scopes;
        std::optional<QString> Tenant;
        QString Route;
        QString Description;
    };
    const Case cases[] = {
        {{QStringLiteral("https://database.windows.net//.default")}, std::nullopt, QStringLiteral("the browser sign-in"),
         QStringLiteral("https://database.windows.net//.default in the home tenant")},
        {{QStringLiteral("https://graph.microsoft.com/.default")}, QStringLiteral(""), QStringLiteral("az login"),
         QStringLiteral("https://graph.microsoft.com/.default in the home tenant")},
        {{QStringLiteral("a/.default"), QStringLiteral("b/.default")}, QStringLiteral("  "), QStringLiteral("az login"),
         QStringLiteral("a/.default b/.default in the home tenant")},
        {{QStringLiteral("https://management.azure.com/.default")}, QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47"),
         QStringLiteral("the browser sign-in"),
         QStringLiteral("https://management.azure.com/.default in tenant 72f988bf-86f1-41af-91ab-2d7cd011db47")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Description.toStdString());
        auto inner = std::make_shared<ScriptedCredential>([&](const TokenRequest&) { return TokenUntil(expiry); });
        DiagnosticCredential credential(inner, c.Route);
        TokenRequest request{c.Scopes, c.Tenant, QStringLiteral("claims"), QStringLiteral("parent"), true};

        const AccessToken token = credential.GetToken(request, {});

        EXPECT_EQ(token, TokenUntil(expiry));
        ASSERT_EQ(inner->Asked.size(), 1u);
        EXPECT_EQ(inner->Asked[0], request);
        ASSERT_FALSE(LinesOf("Token").isEmpty());
        const QString expected = QStringLiteral("Got a token for ") + QRegularExpression::escape(c.Description)
                                 + QStringLiteral(" with ") + QRegularExpression::escape(c.Route)
                                 + QStringLiteral(" in \\d+ ms, good until 13:45:07 UTC");
        EXPECT_TRUE(Matches(LinesOf("Token").last(), expected)) << LinesOf("Token").last().toStdString();
    }
    EXPECT_FALSE(AllText().contains(SecretToken));
}

TEST_F(DiagnosticCredentialTest, a_refused_token_is_logged_and_raised_unchanged)
{
    auto inner = std::make_shared<ScriptedCredential>(
        [](const TokenRequest&) -> AccessToken { throw SignInRefused(QStringLiteral("The user must sign in again.")); });
    DiagnosticCredential credential(inner, QStringLiteral("the browser sign-in"));
    const TokenRequest request{{QStringLiteral("https://database.windows.net//.default")}, std::nullopt};

    try {
        credential.GetToken(request, {});
        FAIL() << "no error";
    } catch (const SignInRefused& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The user must sign in again."));
    }
    ASSERT_EQ(LinesOf("Token").size(), 1);
    EXPECT_TRUE(LinesOf("Token")[0].startsWith(QStringLiteral(
        "A token for https://database.windows.net//.default in the home tenant with the browser sign-in failed: ")));
    EXPECT_TRUE(LinesOf("Token")[0].contains(QStringLiteral("The user must sign in again.")));
}

TEST_F(DiagnosticCredentialTest, a_cancellation_passes_with_no_line)
{
    struct Case {
        const char* Name;
        std::function<void()> Raise;
    };
    const Case cases[] = {
        {"stopped", [] { throw OperationCanceled(); }},
        {"timed out", [] { throw TimeoutError(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto inner = std::make_shared<ScriptedCredential>([&](const TokenRequest&) -> AccessToken {
            c.Raise();
            return {};
        });
        DiagnosticCredential credential(inner, QStringLiteral("az login"));
        EXPECT_THROW(credential.GetToken({{QStringLiteral("s")}, std::nullopt}, {}), OperationCanceled);
    }
    EXPECT_TRUE(LinesOf("Token").isEmpty());
}

TEST_F(DiagnosticCredentialTest, answers_from_the_pool_and_only_forwards_while_the_log_is_off)
{
    DiagnosticLog::TurnOff();
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    auto credential = std::make_shared<DiagnosticCredential>(
        std::make_shared<ScriptedCredential>([&](const TokenRequest&) { return TokenUntil(expiry); }), QStringLiteral("az login"));

    EXPECT_EQ(Core::Await(credential->GetTokenAsync({{QStringLiteral("s")}, std::nullopt}, {})), TokenUntil(expiry));
    EXPECT_FALSE(DiagnosticLog::IsOn());
}
