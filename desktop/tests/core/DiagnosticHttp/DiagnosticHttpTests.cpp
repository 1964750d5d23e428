#include "LoggedTest.h"

#include "core/Diagnostics/DiagnosticHttp.h"

#include "foundation/HttpRequestError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"
#include "support/http/TestWebServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Core::Diagnostics;
using namespace Quillfen::Http;
using namespace Quillfen::Testing::Http;
using namespace std::chrono_literals;

namespace {

class DiagnosticHttpTest : public LoggedTest {
protected:
    TestWebServer server;
    QString host = QStringLiteral("127.0.0.1");
};

::testing::AssertionResult Matches(const QString& line, const QString& pattern)
{
    if (QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(line).hasMatch())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << line.toStdString() << "\" does not match " << pattern.toStdString();
}

}

TEST_F(DiagnosticHttpTest, writes_method_place_status_and_time_and_returns_any_answer)
{
    struct Case {
        const char* Method;
        std::string Target;
        int Status;
        QString Line;
    };
    const Case cases[] = {
        {"GET", "/subscriptions/x/items", 200, QStringLiteral("GET 127\\.0\\.0\\.1/subscriptions/x/items 200 in \\d+ ms")},
        {"GET", "/missing", 404, QStringLiteral("GET 127\\.0\\.0\\.1/missing 404 in \\d+ ms")},
        {"POST", "/query?api-version=2021-03-01&secret=abc", 500,
         QStringLiteral("POST 127\\.0\\.0\\.1/query 500 in \\d+ ms")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        const std::string path = c.Target.substr(0, c.Target.find('?'));
        server.Answer(c.Method, path, ScriptedAnswer::Text(c.Status, "body of " + path));

        const HttpResponse response = DiagnosticHttp::Send(HttpClient(), HttpRequest(c.Method, Q(server.Url(c.Target))), {});

        EXPECT_EQ(response.StatusCode(), c.Status);
        EXPECT_EQ(response.Content(), QByteArray::fromStdString("body of " + path));
        ASSERT_FALSE(LinesOf("Azure").isEmpty());
        EXPECT_TRUE(Matches(LinesOf("Azure").last(), c.Line));
    }
    EXPECT_FALSE(AllText().contains(QStringLiteral("secret=abc")));
    EXPECT_FALSE(AllText().contains(QStringLiteral("api-version")));
}

TEST_F(DiagnosticHttpTest, the_clients_time_out_is_logged_and_raised_unchanged)
{
    ScriptedAnswer slow = ScriptedAnswer::Text(200, "late");
    slow.Delay = 20s;
    server.Answer("GET", "/slow", slow);
    HttpClientOptions options;
    options.Timeout = 200ms;

    EXPECT_THROW(DiagnosticHttp::Send(HttpClient(options), HttpRequest::Get(Q(server.Url("/slow?x=1"))), {}), TimeoutError);

    ASSERT_EQ(LinesOf("Azure").size(), 1);
    EXPECT_TRUE(Matches(LinesOf("Azure")[0], QStringLiteral("GET 127\\.0\\.0\\.1/slow after \\d+ ms failed: .*TimeoutError.*")));
}

TEST_F(DiagnosticHttpTest, a_connection_failure_is_logged_and_raised_unchanged)
{
    const int port = server.Port();
    server.Stop();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/down";

    EXPECT_THROW(DiagnosticHttp::Send(HttpClient(), HttpRequest::Get(Q(url)), {}), HttpRequestError);

    ASSERT_EQ(LinesOf("Azure").size(), 1);
    EXPECT_TRUE(Matches(LinesOf("Azure")[0], QStringLiteral("GET 127\\.0\\.0\\.1/down after \\d+ ms failed: .*HttpRequestError.*")));
}

TEST_F(DiagnosticHttpTest, a_stop_by_the_caller_passes_with_no_line)
{
    ScriptedAnswer hang;
    hang.HangBeforeAnswer = true;
    server.Answer("GET", "/hang", hang);
    std::stop_source stop;
    auto future = DiagnosticHttp::SendAsync(HttpClient(), HttpRequest::Get(Q(server.Url("/hang"))), stop.get_token());
    std::this_thread::sleep_for(100ms);
    stop.request_stop();

    EXPECT_THROW(Core::Await(future), OperationCanceled);
    EXPECT_TRUE(LinesOf("Azure").isEmpty());
}

TEST_F(DiagnosticHttpTest, with_the_log_off_it_only_forwards)
{
    DiagnosticLog::TurnOff();
    server.Answer("GET", "/quiet", ScriptedAnswer::Text(404, "no"));
    EXPECT_EQ(DiagnosticHttp::Send(HttpClient(), HttpRequest::Get(Q(server.Url("/quiet"))), {}).StatusCode(), 404);
    EXPECT_FALSE(DiagnosticLog::IsOn());
}

TEST(DiagnosticHttpPlace, is_the_host_and_escaped_path_without_query_or_port)
{
    struct Case {
        std::optional<QUrl> Base;
        QString Address;
        QString Place;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("https://management.azure.com/providers/Microsoft.ResourceGraph/resources?api-version=2021-03-01"),
         QStringLiteral("management.azure.com/providers/Microsoft.ResourceGraph/resources")},
        {std::nullopt, QStringLiteral("https://user:pw@example.com:8443/a%20b/c#frag"), QStringLiteral("example.com/a%20b/c")},
        {std::nullopt, QStringLiteral("http://127.0.0.1:5000"), QStringLiteral("127.0.0.1/")},
        {QUrl(QStringLiteral("https://api.example.com/v1/")), QStringLiteral("chat/completions?key=1"),
         QStringLiteral("api.example.com/v1/chat/completions")},
        {std::nullopt, QStringLiteral("chat/completions?key=1"), QStringLiteral("chat/completions")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address.toStdString());
        HttpClientOptions options;
        options.BaseAddress = c.Base;
        EXPECT_EQ(DiagnosticHttp::PlaceOf(HttpClient(options), c.Address), c.Place);
    }
}
