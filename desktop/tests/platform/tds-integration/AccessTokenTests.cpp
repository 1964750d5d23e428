#include "ServerFixture.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/SqlServerError.h"
#include "support/QtPrinters.h"

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

constexpr const char* GoodToken = "eyJ0eXAi.good-token.sig";

class AccessTokens : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        TestServer().AddAccessToken(QString::fromLatin1(GoodToken));
    }

    ConnectionSettings TokenSettings(QString token)
    {
        ConnectionSettings settings = Settings();
        settings.Kind = Authentication::AccessToken;
        settings.UserName.clear();
        settings.Password = SecretText();
        settings.TokenCallback = [this, token](const FedAuthInfo& info, std::stop_token) {
            asked_.append(info);
            return AccessTokenResult{token, std::chrono::system_clock::now() + std::chrono::hours(1)};
        };
        return settings;
    }

    QList<FedAuthInfo> asked_;
};

}

TEST_F(AccessTokens, signs_in_with_the_token_for_the_announced_resource)
{
    const auto connection = Open(TokenSettings(QString::fromLatin1(GoodToken)));
    EXPECT_TRUE(connection->IsUsable());
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_EQ(asked_[0].Resource, QStringLiteral("https://database.windows.net/"));
    EXPECT_EQ(asked_[0].Authority, QStringLiteral("https://login.microsoftonline.com/common"));
    const auto logins = TestServer().Logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].UsedAccessToken);
}

TEST_F(AccessTokens, a_refused_token_fails_the_login)
{
    try {
        Open(TokenSettings(QStringLiteral("forged")));
        FAIL() << "opened";
    } catch (const SqlServerError& error) {
        EXPECT_NE(error.Number(), 0);
        EXPECT_FALSE(error.Message().contains(QStringLiteral("forged")));
    }
}

TEST_F(AccessTokens, never_asks_for_a_token_for_an_unverified_server)
{
    ConnectionSettings settings = TokenSettings(QString::fromLatin1(GoodToken));
    settings.TrustServerCertificate = true;
    EXPECT_THROW(Open(settings), SqlServerError);
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_TRUE(TestServer().Logins().isEmpty());
}

TEST_F(AccessTokens, a_failing_callback_ends_the_open_with_its_own_error)
{
    ConnectionSettings settings = TokenSettings(QString::fromLatin1(GoodToken));
    settings.TokenCallback = [](const FedAuthInfo&, std::stop_token) -> AccessTokenResult {
        throw InvalidOperationError(QStringLiteral("Sign in first."));
    };
    EXPECT_THROW(Open(settings), InvalidOperationError);
}
