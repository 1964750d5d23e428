#include "core/Cloud/ProfilePhotoService.h"

#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"
#include "support/http/TestWebServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Core::Cloud;
using namespace Quillfen::Core::Identity;
using namespace Quillfen::Http;
using namespace Quillfen::Testing::Http;
using namespace std::chrono_literals;

namespace {

QUILLFEN_DECLARE_ERROR(InteractionRequired, Error);

class ScriptedCredential : public ITokenCredential {
public:
    explicit ScriptedCredential(std::function<AccessToken()> answer = [] {
        return AccessToken{QStringLiteral("photo-token"), QDateTime::currentDateTimeUtc().addSecs(3600)};
    })
        : answer_(std::move(answer)) {}

    AccessToken GetToken(const TokenRequest& request, std::stop_token) override
    {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(request);
        }
        return answer_();
    }

    std::vector<TokenRequest> Asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::function<AccessToken()> answer_;
    mutable std::mutex mutex_;
    std::vector<TokenRequest> asked_;
};

const std::string Small = "/v1.0/me/photos/48x48/$value";
const std::string Full = "/v1.0/me/photo/$value";

std::string Bytes(std::size_t size, char fill)
{
    return std::string(size, fill);
}

ScriptedAnswer Photo(std::string bytes)
{
    ScriptedAnswer answer = ScriptedAnswer::Text(200, std::move(bytes));
    answer.ContentType = "image/jpeg";
    return answer;
}

// The same with no declared length, so only the reading itself can find the size.
ScriptedAnswer ChunkedPhoto(std::string bytes)
{
    ScriptedAnswer answer = Photo(std::move(bytes));
    answer.Chunked = true;
    return answer;
}

class ProfilePhotoTest : public ::testing::Test {
protected:
    TestWebServer graph;
    std::shared_ptr<ScriptedCredential> credential = std::make_shared<ScriptedCredential>();

    ProfilePhotoService Service(std::chrono::milliseconds timeout = 20s)
    {
        HttpClientOptions options;
        options.Timeout = timeout;
        return ProfilePhotoService(HttpClient(options), QString::fromStdString(graph.BaseUrl()));
    }
    std::optional<QByteArray> Load(std::chrono::milliseconds timeout = 20s)
    {
        return Service(timeout).GetMyPhoto(credential, QStringLiteral("contoso-tenant"), {});
    }
};

}

TEST_F(ProfilePhotoTest, takes_the_small_photo_else_the_full_one_else_nothing)
{
    struct Case {
        const char* Name;
        ScriptedAnswer SmallAnswer;
        ScriptedAnswer FullAnswer;
        std::optional<QByteArray> Expected;
        bool FullAsked;
    };
    const Case cases[] = {
        {"small photo", Photo(Bytes(3000, 's')), Photo("full"), QByteArray(3000, 's'), false},
        {"only the full photo", ScriptedAnswer::Text(404, "none"), Photo(Bytes(5000, 'f')), QByteArray(5000, 'f'), true},
        {"no photo", ScriptedAnswer::Text(404, "none"), ScriptedAnswer::Text(404, "none"), std::nullopt, true},
        {"unauthorized", ScriptedAnswer::Text(401, ""), Photo("full"), std::nullopt, false},
        {"forbidden", ScriptedAnswer::Text(403, ""), Photo("full"), std::nullopt, false},
        {"server error", ScriptedAnswer::Text(500, ""), Photo("full"), std::nullopt, false},
        {"empty body", Photo(""), Photo("full"), std::nullopt, false},
        {"exactly the cap", Photo(Bytes(4194304, 'c')), Photo("full"), QByteArray(4194304, 'c'), false},
        {"one byte over the cap", Photo(Bytes(4194305, 'o')), Photo("full"), std::nullopt, false},
        {"exactly the cap, undeclared", ChunkedPhoto(Bytes(4194304, 'u')), Photo("full"), QByteArray(4194304, 'u'), false},
        {"one byte over the cap, undeclared", ChunkedPhoto(Bytes(4194305, 'v')), Photo("full"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestWebServer server;
        server.Answer("GET", Small, c.SmallAnswer);
        server.Answer("GET", Full, c.FullAnswer);
        auto asker = std::make_shared<ScriptedCredential>();

        const auto photo = ProfilePhotoService(HttpClient(), QString::fromStdString(server.BaseUrl())).GetMyPhoto(asker, std::nullopt, {});

        EXPECT_EQ(photo, c.Expected);
        EXPECT_EQ(server.ReceivedOn(Full).empty(), !c.FullAsked);
        EXPECT_EQ(asker->Asked().size(), 1u);
    }
}

TEST_F(ProfilePhotoTest, asks_one_graph_token_for_the_tenant_and_sends_it_as_a_bearer)
{
    graph.Answer("GET", Small, ScriptedAnswer::Text(404, ""));
    graph.Answer("GET", Full, Photo("jpeg"));

    EXPECT_EQ(Load(), QByteArray("jpeg"));

    TokenRequest expected;
    expected.Scopes = {QString::fromStdString(graph.BaseUrl()) + QStringLiteral("/.default")};
    expected.TenantId = QStringLiteral("contoso-tenant");
    ASSERT_EQ(credential->Asked().size(), 1u);
    EXPECT_EQ(credential->Asked()[0], expected);
    const auto received = graph.Received();
    ASSERT_EQ(received.size(), 2u);
    for (const ReceivedRequest& request : received) {
        EXPECT_EQ(request.Method, "GET");
        EXPECT_EQ(request.Header("Authorization"), "Bearer photo-token");
        EXPECT_FALSE(request.Header("Accept"));
    }
}

TEST_F(ProfilePhotoTest, a_declared_length_over_the_cap_gives_nothing_without_reading_the_body)
{
    ScriptedAnswer huge = Photo(Bytes(4194305, 'h'));
    huge.StallAfterBytes = 100;
    graph.Answer("GET", Small, huge);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(60s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(ProfilePhotoTest, an_undeclared_body_stops_being_read_at_the_cap)
{
    // More than the cap arrives and then nothing more: only a cap enforced while
    // reading ends this before the time-out.
    ScriptedAnswer endless = ChunkedPhoto(Bytes(6 * 1024 * 1024, 'e'));
    endless.StallAfterBytes = 5 * 1024 * 1024;
    graph.Answer("GET", Small, endless);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(60s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(ProfilePhotoTest, a_failed_token_request_gives_nothing_and_sends_nothing)
{
    struct Case {
        const char* Name;
        std::function<AccessToken()> Answer;
    };
    const Case cases[] = {
        {"needs an interactive sign-in", []() -> AccessToken { throw InteractionRequired(QStringLiteral("Sign in again.")); }},
        {"timed out", []() -> AccessToken { throw TimeoutError(); }},
        {"cancelled inside", []() -> AccessToken { throw OperationCanceled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto failing = std::make_shared<ScriptedCredential>(c.Answer);
        EXPECT_EQ(Service().GetMyPhoto(failing, std::nullopt, {}), std::nullopt);
    }
    EXPECT_TRUE(graph.Received().empty());
}

TEST_F(ProfilePhotoTest, network_failures_and_the_time_out_give_nothing)
{
    ScriptedAnswer slow = Photo("late");
    slow.Delay = 20s;
    graph.Answer("GET", Small, slow);
    EXPECT_EQ(Load(200ms), std::nullopt);

    ScriptedAnswer cut = Photo(Bytes(10000, 'x'));
    cut.CloseAfterBytes = 10;
    graph.Answer("GET", Small, cut);
    EXPECT_EQ(Load(), std::nullopt);

    graph.Stop();
    EXPECT_EQ(Load(), std::nullopt);
}

TEST_F(ProfilePhotoTest, the_callers_stop_ends_it_cancelled_not_with_nothing)
{
    ScriptedAnswer hang;
    hang.HangBeforeAnswer = true;
    graph.Answer("GET", Small, hang);
    ProfilePhotoService service = Service();
    std::stop_source stop;
    auto future = service.GetMyPhotoAsync(credential, std::nullopt, stop.get_token());
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
    EXPECT_THROW(Core::Await(future), OperationCanceled);
}
