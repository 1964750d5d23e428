#include "FakeCredential.h"

#include "core/Cloud/ResourceGraphService.h"

#include "foundation/ArgumentError.h"
#include "foundation/HttpRequestError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/JsonError.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"
#include "support/http/RawAnswerServer.h"
#include "support/http/TestWebServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Core::Cloud;
using namespace Quillfen::Core::Identity;
using namespace Quillfen::Testing::Http;
using namespace std::chrono_literals;

namespace {

const std::string Path = "/providers/Microsoft.ResourceGraph/resources";
const std::string ApiVersion = "api-version=2022-10-01";

std::vector<std::string> Dumped(const QList<nlohmann::ordered_json>& rows)
{
    std::vector<std::string> texts;
    for (const nlohmann::ordered_json& row : rows)
        texts.push_back(row.dump());
    return texts;
}

class ResourceGraphTest : public ::testing::Test {
protected:
    TestWebServer server;
    std::shared_ptr<FakeCredential> credential = std::make_shared<FakeCredential>();

    std::shared_ptr<ResourceGraphService> Service(const std::string& address)
    {
        return std::make_shared<ResourceGraphService>(credential, ResourceGraphService::SharedClient(),
                                                      QString::fromStdString(address));
    }
    std::shared_ptr<ResourceGraphService> Service() { return Service(server.BaseUrl()); }

    QList<nlohmann::ordered_json> Query(const QString& query = QStringLiteral("resources"))
    {
        return Service()->Query(query, std::nullopt, std::stop_token());
    }
};

}

TEST_F(ResourceGraphTest, posts_the_query_as_compact_json_with_the_bearer_token)
{
    struct Case {
        QString Query;
        std::string Body;
    };
    const Case cases[] = {
        {QStringLiteral("resources | take 5"),
         R"({"query":"resources | take 5","options":{"$top":1000,"resultFormat":"objectArray"}})"},
        {QString(), R"({"query":"","options":{"$top":1000,"resultFormat":"objectArray"}})"},
        // Quotes, a backslash, line breaks and a letter outside ASCII stay valid JSON.
        {QStringLiteral("where name =~ \"a\\b\"\r\n| take 1 // caf\u00e9"),
         "{\"query\":\"where name =~ \\\"a\\\\b\\\"\\r\\n| take 1 // caf\xc3\xa9\","
         "\"options\":{\"$top\":1000,\"resultFormat\":\"objectArray\"}}"},
    };
    server.Answer("POST", Path, ScriptedAnswer::Json(200, R"({"data":[]})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        const auto before = server.Received().size();
        Query(c.Query);
        const std::vector<ReceivedRequest> received = server.Received();
        ASSERT_EQ(received.size(), before + 1);
        const ReceivedRequest& request = received.back();
        EXPECT_EQ(request.Method, "POST");
        EXPECT_EQ(request.Path, Path);
        EXPECT_EQ(request.Query, ApiVersion);
        EXPECT_EQ(request.Body, c.Body);
        EXPECT_EQ(request.Header("Content-Type").value_or(""), "application/json");
        EXPECT_EQ(request.Header("Authorization").value_or(""), std::string("Bearer ") + FakeCredential::Token);
    }
}

TEST_F(ResourceGraphTest, asks_one_token_for_the_resource_manager_scope_in_the_given_tenant)
{
    const std::optional<QString> tenants[] = {std::nullopt, QStringLiteral("0f1e2d3c-tenant")};
    server.AnswerInTurn("POST", Path,
                        {ScriptedAnswer::Json(200, R"({"data":[1],"$skipToken":"next"})"),
                         ScriptedAnswer::Json(200, R"({"data":[2]})")});
    for (const std::optional<QString>& tenant : tenants) {
        SCOPED_TRACE(tenant.value_or(QStringLiteral("(none)")).toStdString());
        credential = std::make_shared<FakeCredential>();
        // Trailing slashes on the address change neither the scope nor the page address.
        Service(server.BaseUrl() + "/")->Query(QStringLiteral("resources"), tenant, std::stop_token());

        TokenRequest expected;
        expected.Scopes = {QString::fromStdString(server.BaseUrl()) + QStringLiteral("/.default")};
        expected.TenantId = tenant;
        ASSERT_EQ(credential->Asked().size(), 1u);
        EXPECT_EQ(credential->Asked().front(), expected);
    }
    for (const ReceivedRequest& request : server.Received())
        EXPECT_EQ(request.Path, Path);
}

TEST_F(ResourceGraphTest, follows_skip_tokens_and_keeps_the_rows_in_order)
{
    server.AnswerInTurn("POST", Path,
                        {ScriptedAnswer::Json(200, R"({"data":[{"id":"a"},{"id":"b"}],"$skipToken":"first+/="})"),
                         // An empty page that still names a next page leads on.
                         ScriptedAnswer::Json(200, R"({"$skipToken":"second","data":[]})"),
                         ScriptedAnswer::Json(200, R"({"totalRecords":3,"data":[{"id":"c"}],"count":1})")});

    const QList<nlohmann::ordered_json> rows = Query(QStringLiteral("resources | project id"));

    EXPECT_EQ(Dumped(rows), (std::vector<std::string>{R"({"id":"a"})", R"({"id":"b"})", R"({"id":"c"})"}));
    const std::vector<ReceivedRequest> received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].Body,
              R"({"query":"resources | project id","options":{"$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_EQ(received[1].Body,
              R"({"query":"resources | project id","options":{"$skipToken":"first+/=","$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_EQ(received[2].Body,
              R"({"query":"resources | project id","options":{"$skipToken":"second","$top":1000,"resultFormat":"objectArray"}})");
    for (const ReceivedRequest& request : received)
        EXPECT_EQ(request.Header("Authorization").value_or(""), std::string("Bearer ") + FakeCredential::Token);
    EXPECT_EQ(credential->Asked().size(), 1u);
}

TEST_F(ResourceGraphTest, ends_after_a_page_without_a_usable_skip_token)
{
    struct Case {
        std::string Body;
        std::vector<std::string> Rows;
    };
    const Case cases[] = {
        {R"({"data":[{"n":1},null,"x",[2]]})", {R"({"n":1})", "null", R"("x")", "[2]"}},
        {R"({"data":[{"n":1}],"$skipToken":null})", {R"({"n":1})"}},
        {R"({"data":[{"n":1}],"$skipToken":""})", {R"({"n":1})"}},
        // Keys are matched exactly: these are not the members the page is read by.
        {R"({"Data":[{"n":1}],"$SkipToken":"more"})", {}},
        {R"({})", {}},
        {R"({"data":null})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        server.Answer("POST", Path, ScriptedAnswer::Json(200, c.Body));
        const auto before = server.Received().size();
        EXPECT_EQ(Dumped(Query()), c.Rows);
        EXPECT_EQ(server.Received().size(), before + 1);
    }
}

TEST_F(ResourceGraphTest, reports_a_failure_status_with_the_services_error_or_the_reason_phrase)
{
    struct Case {
        int Status;
        std::string Body;
        QString Message;
    };
    const Case cases[] = {
        {400, R"({"error":{"code":"BadRequest","message":"Please provide below info when asking for support."}})",
         QStringLiteral("Resource Graph query failed (400): BadRequest: Please provide below info when asking for support.")},
        {403, R"({"error":{"message":"No access","details":[]},"code":"ignored"})",
         QStringLiteral("Resource Graph query failed (403): : No access")},
        {429, R"({"error":{"code":"RateLimiting","message":null}})",
         QStringLiteral("Resource Graph query failed (429): RateLimiting: ")},
        {401, R"({"error":{}})", QStringLiteral("Resource Graph query failed (401): : ")},
        {404, R"({"message":"not here"})", QStringLiteral("Resource Graph query failed (404): Not Found")},
        {500, "<html>oops</html>", QStringLiteral("Resource Graph query failed (500): Internal Server Error")},
        {502, "", QStringLiteral("Resource Graph query failed (502): Bad Gateway")},
        {302, R"({"error":{"code":"Moved","message":"elsewhere"}})",
         QStringLiteral("Resource Graph query failed (302): Moved: elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        server.Answer("POST", Path, ScriptedAnswer::Json(c.Status, c.Body));
        const auto before = server.Received().size();
        try {
            Query();
            ADD_FAILURE() << "no error";
        } catch (const HttpRequestError& error) {
            EXPECT_EQ(error.Message(), c.Message);
            EXPECT_EQ(error.Status(), c.Status);
        }
        EXPECT_EQ(server.Received().size(), before + 1);
    }
}

TEST_F(ResourceGraphTest, uses_the_status_lines_own_phrase_or_unknown_error_without_one)
{
    struct Case {
        std::string StatusLine;
        QString Message;
    };
    const Case cases[] = {
        {"HTTP/1.1 503 Busy Right Now", QStringLiteral("Resource Graph query failed (503): Busy Right Now")},
        {"HTTP/1.1 599", QStringLiteral("Resource Graph query failed (599): Unknown error")},
        {"HTTP/1.1 599 ", QStringLiteral("Resource Graph query failed (599): Unknown error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.StatusLine);
        RawAnswerServer raw(c.StatusLine + "\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot json!");
        try {
            Service(raw.Url(""))->Query(QStringLiteral("q"), std::nullopt, {});
            ADD_FAILURE() << "no error";
        } catch (const HttpRequestError& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

TEST_F(ResourceGraphTest, fails_with_an_invalid_operation_when_a_json_error_body_has_the_wrong_shape)
{
    const std::string bodies[] = {
        R"([{"error":{"code":"A","message":"B"}}])",
        R"("error")",
        "42",
        "null",
        R"({"error":"Forbidden"})",
        R"({"error":null})",
        R"({"error":{"code":403,"message":"No"}})",
        R"({"error":{"code":"A","message":{"text":"No"}}})",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        server.Answer("POST", Path, ScriptedAnswer::Json(400, body));
        EXPECT_THROW(Query(), InvalidOperationError);
    }
}

TEST_F(ResourceGraphTest, rejects_a_success_body_that_is_null_broken_or_of_the_wrong_shape)
{
    struct Case {
        std::string Body;
        bool Json; // a JsonError, else the invalid-operation error of an empty answer
    };
    const Case cases[] = {
        {"null", false},
        {" null\r\n", false},
        {"", true},
        {R"({"data":[1,2)", true},
        {R"({"data":[1]} trailing)", true},
        {R"([{"data":[]}])", true},
        {R"("data")", true},
        {R"({"data":{"0":1}})", true},
        {R"({"data":"rows"})", true},
        {R"({"data":[],"$skipToken":7})", true},
        {R"({"data":[],"$skipToken":["a"]})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        server.Answer("POST", Path, ScriptedAnswer::Json(200, c.Body));
        try {
            Query();
            ADD_FAILURE() << "no error";
        } catch (const JsonError&) {
            EXPECT_TRUE(c.Json);
        } catch (const InvalidOperationError& error) {
            EXPECT_FALSE(c.Json);
            EXPECT_EQ(error.Message(), QStringLiteral("Resource Graph returned an empty response."));
        }
    }
}

TEST_F(ResourceGraphTest, tells_where_a_broken_body_breaks_without_quoting_it)
{
    server.Answer("POST", Path, ScriptedAnswer::Json(200, "{\"data\":\n  [\"secret-ish\" \"x\"]}"));
    try {
        Query();
        ADD_FAILURE() << "no error";
    } catch (const JsonError& error) {
        EXPECT_EQ(error.Line(), 2);
        EXPECT_GT(error.Column(), 1);
        EXPECT_FALSE(error.Message().contains(QStringLiteral("secret-ish"))) << error.Message().toStdString();
    }
}

TEST_F(ResourceGraphTest, drops_earlier_rows_when_a_later_page_fails)
{
    server.AnswerInTurn("POST", Path,
                        {ScriptedAnswer::Json(200, R"({"data":[{"id":"a"}],"$skipToken":"t"})"),
                         ScriptedAnswer::Json(503, R"({"error":{"code":"ServiceUnavailable","message":"Try later"}})")});
    try {
        Query();
        ADD_FAILURE() << "no error";
    } catch (const HttpRequestError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Resource Graph query failed (503): ServiceUnavailable: Try later"));
        EXPECT_EQ(error.Status(), 503);
    }
    EXPECT_EQ(server.Received().size(), 2u);
}

TEST_F(ResourceGraphTest, passes_the_credentials_error_unchanged_and_sends_nothing)
{
    QUILLFEN_DECLARE_ERROR(SignInNeeded, Error);
    credential = std::make_shared<FakeCredential>([]() -> AccessToken {
        throw SignInNeeded(QStringLiteral("Sign in again."));
    });
    EXPECT_THROW(Query(), SignInNeeded);
    EXPECT_TRUE(server.Received().empty());
}

TEST_F(ResourceGraphTest, refuses_to_be_made_without_a_credential)
{
    EXPECT_THROW(ResourceGraphService(nullptr), ArgumentError);
}

TEST_F(ResourceGraphTest, stops_a_waiting_page_request_when_asked)
{
    ScriptedAnswer hang;
    hang.HangBeforeAnswer = true;
    server.Answer("POST", Path, hang);
    std::stop_source stop;
    QFuture<QList<nlohmann::ordered_json>> query =
        Service()->QueryAsync(QStringLiteral("resources"), std::nullopt, stop.get_token());
    for (int i = 0; i < 500 && server.Received().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.Received().size(), 1u);

    stop.request_stop();
    EXPECT_THROW(query.waitForFinished(), OperationCanceled);
}

TEST_F(ResourceGraphTest, runs_a_query_on_the_pool_after_the_caller_lets_go_of_the_service)
{
    server.Answer("POST", Path, ScriptedAnswer::Json(200, R"({"data":[{"id":"x"}]})"));
    QFuture<QList<nlohmann::ordered_json>> query = Service()->QueryAsync(QStringLiteral("r"), std::nullopt, {});
    EXPECT_EQ(Dumped(query.result()), std::vector<std::string>{R"({"id":"x"})"});
}
