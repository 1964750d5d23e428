#include "platform/http/HttpClient.h"
#include "platform/http/HttpTestHooks.h"
#include "platform/http/ResponseTooLargeError.h"

#include "foundation/ArgumentError.h"
#include "foundation/HttpRequestError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"
#include "foundation/TlsAuthenticationError.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/http/RawAnswerServer.h"
#include "support/http/TestCertificates.h"
#include "support/http/TestWebServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Http;
using namespace Quillfen::Testing;
using namespace Quillfen::Testing::Http;
using namespace std::chrono_literals;

namespace {

HttpResponse Get(const HttpClient& client, const std::string& url, HttpCompletion completion = HttpCompletion::ContentRead)
{
    return client.Send(HttpRequest::Get(Q(url)), completion, {});
}

// Trusts the loopback test CA for the life of the object.
struct TrustedTestCa {
    TrustedTestCa() { TestHooks::TrustCaFile(Q(LoopbackCertificates().CaFile)); }
    ~TrustedTestCa() { TestHooks::TrustCaFile({}); }
};

// Stops the source from another thread after a short while.
std::jthread StopSoon(std::stop_source& source)
{
    return std::jthread([&source] {
        std::this_thread::sleep_for(150ms);
        source.request_stop();
    });
}

}

TEST(HttpClient, gives_status_reason_headers_and_content_of_any_answer)
{
    struct Case {
        int Status;
        std::string Body;
        QByteArray Reason;
    };
    const Case cases[] = {
        {200, "fine", "OK"},
        {201, "made", "Created"},
        {404, "nothing here", "Not Found"},
        {401, "", "Unauthorized"},
        {500, "broken", "Internal Server Error"},
        {503, "later", "Service Unavailable"},
    };
    TestWebServer server;
    HttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        server.Answer("GET", "/thing", ScriptedAnswer::Text(c.Status, c.Body).WithHeader("X-Kind", "test"));
        const HttpResponse response = Get(client, server.Url("/thing"));
        EXPECT_EQ(response.StatusCode(), c.Status);
        EXPECT_EQ(response.ReasonPhrase(), c.Reason);
        EXPECT_EQ(response.IsSuccessStatusCode(), c.Status / 100 == 2);
        EXPECT_EQ(response.Content(), QByteArray::fromStdString(c.Body));
        EXPECT_EQ(response.Header("x-kind"), QByteArray("test"));
        EXPECT_EQ(response.ContentLength(), static_cast<qint64>(c.Body.size()));
    }
}

TEST(HttpClient, sends_method_headers_and_content_and_nothing_the_caller_did_not_ask_for)
{
    TestWebServer server;
    server.Answer("POST", "/submit", ScriptedAnswer::Text(202, "taken"));
    HttpRequest request = HttpRequest::Post(Q(server.Url("/submit?a=1&b=two")));
    request.SetHeader("X-Custom", "value").SetContent("{\"x\":1}", "application/json");

    const HttpResponse response = HttpClient().Send(request, HttpCompletion::ContentRead, {});

    ASSERT_EQ(response.StatusCode(), 202);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Method, "POST");
    EXPECT_EQ(received[0].Path, "/submit");
    EXPECT_EQ(received[0].Query, "a=1&b=two");
    EXPECT_EQ(received[0].Body, "{\"x\":1}");
    EXPECT_EQ(received[0].Header("X-Custom"), "value");
    EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
    EXPECT_FALSE(received[0].Header("Accept"));
    EXPECT_FALSE(received[0].Header("Expect"));
}

TEST(HttpClient, resolves_a_relative_address_against_the_base_address)
{
    TestWebServer server;
    server.Answer("GET", "/api/v1/items", ScriptedAnswer::Text(200, "items"));
    HttpClientOptions options;
    options.BaseAddress = QUrl(Q(server.Url("/api/")));
    const HttpClient client(options);

    EXPECT_EQ(client.Send(HttpRequest::Get("v1/items"), HttpCompletion::ContentRead, {}).Content(), "items");
    EXPECT_THROW(HttpClient().Send(HttpRequest::Get("v1/items"), HttpCompletion::ContentRead, {}), InvalidOperationError);
}

TEST(HttpClient, refuses_requests_it_cannot_send_safely)
{
    TestWebServer server;
    struct Case {
        const char* Name;
        HttpRequest Request;
    };
    HttpRequest injected = HttpRequest::Get(Q(server.Url("/")));
    injected.SetHeader("X-Injected", "a\r\nHost: elsewhere");
    const Case cases[] = {
        {"a line break in a header", injected},
        {"another scheme", HttpRequest::Get(QStringLiteral("ftp://127.0.0.1/file"))},
        {"a file", HttpRequest::Get(QStringLiteral("file:///etc/hostname"))},
        {"no host", HttpRequest::Get(QStringLiteral("http:///path"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(HttpClient().Send(c.Request, HttpCompletion::ContentRead, {}), ArgumentError);
    }
    EXPECT_TRUE(server.Received().empty());
}

TEST(HttpClient, takes_the_reason_phrase_from_the_status_line_or_the_standard_one)
{
    struct Case {
        std::string Answer;
        int Status;
        QByteArray Reason;
        QByteArray Content;
    };
    const Case cases[] = {
        {"HTTP/1.1 299 Fine Thanks\r\nContent-Length: 2\r\n\r\nok", 299, "Fine Thanks", "ok"},
        {"HTTP/1.1 404 \r\nContent-Length: 0\r\n\r\n", 404, "Not Found", ""},
        {"HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", 200, "OK", ""},
        {"HTTP/1.1 599\r\nContent-Length: 0\r\n\r\n", 599, "", ""},
        {"HTTP/1.0 503 Try Later\r\n\r\ncontent until the close", 503, "Try Later", "content until the close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer);
        RawAnswerServer server(c.Answer);
        const HttpResponse response = Get(HttpClient(), server.Url("/"));
        EXPECT_EQ(response.StatusCode(), c.Status);
        EXPECT_EQ(response.ReasonPhrase(), c.Reason);
        EXPECT_EQ(response.Content(), c.Content);
    }
}

TEST(HttpClient, a_malformed_answer_is_a_request_error)
{
    const std::string answers[] = {
        "",
        "garbage\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nnot a chunk\r\n",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        RawAnswerServer server(answer);
        EXPECT_THROW(Get(HttpClient(), server.Url("/")), HttpRequestError);
    }
}

TEST(HttpClient, serves_many_threads_at_once)
{
    TestWebServer server;
    server.Answer("GET", "/echo", [](const ReceivedRequest& request) { return ScriptedAnswer::Text(200, request.Query); });
    const HttpClient client;
    std::atomic<int> right = 0;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 5; ++i) {
                    const std::string query = std::to_string(t) + "-" + std::to_string(i);
                    if (Get(client, server.Url("/echo?" + query)).Content() == QByteArray::fromStdString(query))
                        ++right;
                }
            });
        }
    }
    EXPECT_EQ(right, 40);
}

TEST(HttpClient, its_own_time_out_raises_a_timeout_error)
{
    TestWebServer server;
    ScriptedAnswer slow = ScriptedAnswer::Text(200, "late");
    slow.Delay = 20s;
    server.Answer("GET", "/slow", slow);
    HttpClientOptions options;
    options.Timeout = 300ms;

    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(Get(HttpClient(options), server.Url("/slow")), TimeoutError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
}

TEST(HttpClient, a_stop_ends_the_request_promptly_as_a_cancellation_not_a_timeout)
{
    struct Case {
        const char* Name;
        ScriptedAnswer Answer;
        HttpCompletion Completion;
    };
    ScriptedAnswer hang;
    hang.HangBeforeAnswer = true;
    ScriptedAnswer stall = ScriptedAnswer::Text(200, std::string(1000, 'x'));
    stall.StallAfterBytes = 10;
    const Case cases[] = {
        {"waiting for the headers", hang, HttpCompletion::HeadersRead},
        {"waiting for the rest of the content", stall, HttpCompletion::ContentRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestWebServer server;
        server.Answer("GET", "/wait", c.Answer);
        std::stop_source stop;
        const auto started = std::chrono::steady_clock::now();
        {
            auto stopper = StopSoon(stop);
            try {
                HttpClient().Send(HttpRequest::Get(Q(server.Url("/wait"))), c.Completion, stop.get_token());
                ADD_FAILURE() << "no cancellation";
            } catch (const TimeoutError&) {
                ADD_FAILURE() << "a stop is not a time-out";
            } catch (const OperationCanceled&) {
            }
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
}

TEST(HttpClient, a_stop_asked_before_the_send_sends_nothing)
{
    TestWebServer server;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(HttpClient().Send(HttpRequest::Get(Q(server.Url("/"))), HttpCompletion::ContentRead, stop.get_token()),
                 OperationCanceled);
    EXPECT_TRUE(server.Received().empty());
}

TEST(HttpClient, a_connection_closed_mid_content_is_a_request_error)
{
    TestWebServer server;
    ScriptedAnswer cut = ScriptedAnswer::Text(200, std::string(5000, 'x'));
    cut.CloseAfterBytes = 100;
    server.Answer("GET", "/cut", cut);
    try {
        Get(HttpClient(), server.Url("/cut"));
        FAIL() << "no error";
    } catch (const OperationCanceled&) {
        FAIL() << "a dropped connection is no cancellation";
    } catch (const HttpRequestError& error) {
        EXPECT_EQ(error.Status(), 0);
    }
}

TEST(HttpClient, an_unreachable_server_is_a_request_error)
{
    int closedPort = 0;
    {
        TestWebServer gone;
        closedPort = gone.Port();
    }
    EXPECT_THROW(Get(HttpClient(), "http://127.0.0.1:" + std::to_string(closedPort) + "/"), HttpRequestError);
}

TEST(HttpClient, follows_a_redirect_when_the_request_carries_no_secret)
{
    TestWebServer server;
    ScriptedAnswer redirect = ScriptedAnswer::Redirect(302, server.Url("/new"));
    redirect.Body = "this page has moved";
    server.Answer("GET", "/old", redirect);
    server.Answer("GET", "/new", ScriptedAnswer::Text(200, "moved here").WithHeader("X-Final", "yes"));
    for (const HttpCompletion completion : {HttpCompletion::ContentRead, HttpCompletion::HeadersRead}) {
        HttpResponse response = Get(HttpClient(), server.Url("/old"), completion);
        EXPECT_EQ(response.StatusCode(), 200);
        EXPECT_EQ(response.Header("X-Final"), QByteArray("yes"));
        EXPECT_FALSE(response.Header("Location"));
        EXPECT_EQ(response.ReadContent({}), "moved here");
    }
}

TEST(HttpClient, never_follows_a_redirect_with_a_key_or_token)
{
    struct Case {
        const char* Name;
        std::function<void(HttpRequest&)> Mark;
    };
    const Case cases[] = {
        {"authorization", [](HttpRequest& r) { r.SetHeader("Authorization", "Bearer secret-token"); }},
        {"marked secret", [](HttpRequest& r) { r.SetSecretHeader("api-key", "secret-key"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestWebServer server;
        TestWebServer elsewhere;
        server.Answer("GET", "/old", ScriptedAnswer::Redirect(302, elsewhere.Url("/new")));
        elsewhere.Answer("GET", "/new", ScriptedAnswer::Text(200, "got it"));
        HttpRequest request = HttpRequest::Get(Q(server.Url("/old")));
        c.Mark(request);

        const HttpResponse response = HttpClient().Send(request, HttpCompletion::ContentRead, {});

        EXPECT_EQ(response.StatusCode(), 302);
        EXPECT_TRUE(elsewhere.Received().empty());
    }
}

TEST(HttpClient, refuses_a_redirect_from_https_to_http)
{
    TrustedTestCa trust;
    TestWebServer secure(TestWebServer::Scheme::Https);
    TestWebServer plain;
    secure.Answer("GET", "/old", ScriptedAnswer::Redirect(302, plain.Url("/new")));
    plain.Answer("GET", "/new", ScriptedAnswer::Text(200, "downgraded"));

    EXPECT_THROW(Get(HttpClient(), secure.Url("/old")), HttpRequestError);
    EXPECT_TRUE(plain.Received().empty());
}

TEST(HttpClient, speaks_tls_only_to_a_server_whose_authority_it_trusts)
{
    TestWebServer secure(TestWebServer::Scheme::Https);
    secure.Answer("GET", "/hello", ScriptedAnswer::Text(200, "over tls"));

    try {
        Get(HttpClient(), secure.Url("/hello"));
        ADD_FAILURE() << "an unknown authority was trusted";
    } catch (const HttpRequestError& error) {
        ASSERT_TRUE(error.Inner());
        EXPECT_THROW(std::rethrow_exception(error.Inner()), TlsAuthenticationError);
    }

    TrustedTestCa trust;
    for (const std::string& url : {secure.Url("/hello"), secure.LocalhostUrl("/hello")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Get(HttpClient(), url).Content(), "over tls");
    }
}

TEST(HttpClient, stops_reading_content_at_the_limit)
{
    struct Case {
        std::size_t Size;
        bool Chunked;
        bool Accepted;
    };
    const Case cases[] = {{999, false, true},   {1000, false, true}, {1001, false, false}, {50000, false, false},
                          {1000, true, true},   {1001, true, false}, {300000, true, false}};
    TestWebServer server;
    HttpClientOptions options;
    options.MaxResponseContentBytes = 1000;
    const HttpClient client(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << (c.Chunked ? " chunked" : ""));
        ScriptedAnswer answer = ScriptedAnswer::Text(200, std::string(c.Size, 'b'));
        answer.Chunked = c.Chunked;
        server.Answer("GET", "/big", answer);
        if (c.Accepted) {
            const HttpResponse response = Get(client, server.Url("/big"));
            EXPECT_EQ(response.Content().size(), static_cast<qsizetype>(c.Size));
            EXPECT_EQ(response.ContentLength().has_value(), !c.Chunked);
        } else {
            try {
                Get(client, server.Url("/big"));
                ADD_FAILURE() << "no error";
            } catch (const ResponseTooLargeError& error) {
                EXPECT_EQ(error.Status(), 200);
            }
        }
    }
}

TEST(HttpClient, a_reader_limit_ends_the_transfer_without_waiting_for_the_rest)
{
    // The server sends more than the limit and then goes silent: only a limit
    // enforced while reading can end this before the time-out.
    TestWebServer server;
    ScriptedAnswer stall = ScriptedAnswer::Text(200, std::string(100000, 'p'));
    stall.StallAfterBytes = 5000;
    server.Answer("GET", "/photo", stall);
    HttpClientOptions options;
    options.Timeout = 60s;

    HttpResponse response = Get(HttpClient(options), server.Url("/photo"), HttpCompletion::HeadersRead);
    EXPECT_EQ(response.StatusCode(), 200);
    EXPECT_EQ(response.ContentLength(), 100000);
    EXPECT_FALSE(response.IsContentRead());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(response.ReadContent({}, 4096), ResponseTooLargeError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST(HttpClient, gives_the_headers_first_and_reads_or_drops_the_content_after)
{
    TestWebServer server;
    server.Answer("GET", "/whole", ScriptedAnswer::Text(200, "all of it"));
    ScriptedAnswer stall = ScriptedAnswer::Text(200, std::string(1000, 's'));
    stall.StallAfterBytes = 10;
    server.Answer("GET", "/stall", stall);
    const HttpClient client;

    HttpResponse whole = Get(client, server.Url("/whole"), HttpCompletion::HeadersRead);
    EXPECT_EQ(whole.ReadContent({}), "all of it");
    EXPECT_TRUE(whole.IsContentRead());

    // Returns although the content never ends, and dropping it does not wait.
    HttpResponse stalled = Get(client, server.Url("/stall"), HttpCompletion::HeadersRead);
    EXPECT_EQ(stalled.StatusCode(), 200);
    stalled.Close();
    EXPECT_EQ(Get(client, server.Url("/whole")).Content(), "all of it");
}

TEST(HttpClient, reuses_its_connection_for_the_next_request)
{
    TestWebServer server;
    server.Answer("GET", "/a", ScriptedAnswer::Text(200, "a"));
    const HttpClient client;
    const HttpClient copy = client;
    Get(client, server.Url("/a"));
    Get(client, server.Url("/a"));
    Get(copy, server.Url("/a"));
    Get(HttpClient(), server.Url("/a"));

    const auto received = server.Received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1].RemotePort, received[0].RemotePort);
    EXPECT_EQ(received[2].RemotePort, received[0].RemotePort);
    EXPECT_NE(received[3].RemotePort, received[0].RemotePort);
}

TEST(HttpClient, never_sends_loopback_traffic_through_the_environment_proxy)
{
    int closedPort = 0;
    {
        TestWebServer gone;
        closedPort = gone.Port();
    }
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closedPort);
    ScopedEnv httpProxy("http_proxy", proxy);
    ScopedEnv httpsProxy("HTTPS_PROXY", proxy);
    ScopedEnv allProxy("ALL_PROXY", proxy);
    ScopedEnv noProxy("no_proxy", "example.invalid");
    TestWebServer server;
    server.Answer("GET", "/direct", ScriptedAnswer::Text(200, "direct"));

    EXPECT_EQ(Get(HttpClient(), server.Url("/direct")).Content(), "direct");
    EXPECT_EQ(Get(HttpClient(), server.LocalhostUrl("/direct")).Content(), "direct");
}

TEST(HttpClient, sends_from_the_pool_and_gives_errors_as_their_own_type)
{
    TestWebServer server;
    server.Answer("GET", "/pool", ScriptedAnswer::Text(200, "pooled"));
    const HttpClient client;
    EXPECT_EQ(Core::Await(client.SendAsync(HttpRequest::Get(Q(server.Url("/pool"))), HttpCompletion::ContentRead, {})).Content(),
              "pooled");
    std::stop_source stop;
    stop.request_stop();
    auto cancelled = client.SendAsync(HttpRequest::Get(Q(server.Url("/pool"))), HttpCompletion::ContentRead, stop.get_token());
    EXPECT_THROW(Core::Await(cancelled), OperationCanceled);
}
