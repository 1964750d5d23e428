#include "core/DiagnosticHttp/LoggedTest.h"

#include "core/Updates/UpdateClient.h"

#include "foundation/ArgumentError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/http/TestWebServer.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Core::Updates;
using namespace Quillfen::Http;
using namespace Quillfen::Testing;
using namespace Quillfen::Testing::Http;
using namespace std::chrono_literals;

namespace {

const QString BuiltIn = QString::fromUtf8(BuildSettings::UpdateManifest);
const QString AddressError = QStringLiteral("QUILLFEN_UPDATE_URL must be an https:// address, such as ") + BuiltIn + QStringLiteral(".");

QString NetworkSentence()
{
    return QUrl(BuiltIn).host() + QStringLiteral(" could not be reached. Check the connection, or see ")
           + QString::fromUtf8(BuildSettings::DownloadPage) + QStringLiteral(" in a browser.");
}

QString AnswerSentence()
{
    return QUrl(BuiltIn).host() + QStringLiteral(" gave an answer Quillfen could not read. See ")
           + QString::fromUtf8(BuildSettings::DownloadPage) + QStringLiteral(" in a browser.");
}

UpdateCheckResult Failed(const QString& running, const QString& sentence)
{
    return {false, running, std::nullopt, std::nullopt, std::nullopt, false, sentence};
}

class UpdateClientTest : public LoggedTest {
protected:
    ScopedEnv noVariable{"QUILLFEN_UPDATE_URL", std::nullopt};
    TestWebServer server;
    std::string path = "/updates/trawl.json";

    UpdateClient ClientFor(const QString& running, HttpClientOptions options = {})
    {
        return UpdateClient(HttpClient(options), Q(server.Url(path)), running);
    }
    UpdateCheckResult CheckWith(int status, const std::string& body, const QString& running = QStringLiteral("26.4.4"))
    {
        server.Answer("GET", path, ScriptedAnswer::Json(status, body));
        return ClientFor(running).Check({});
    }
};

}

TEST(UpdateAddress, accepts_https_and_loopback_http_and_refuses_the_rest_naming_the_variable)
{
    struct Case {
        QString Text;
        std::optional<QString> Address;
    };
    const Case cases[] = {
        {QStringLiteral("https://downloads.example.com/trawl/version.json"), QStringLiteral("https://downloads.example.com/trawl/version.json")},
        {QStringLiteral("  https://example.com/v.json \t"), QStringLiteral("https://example.com/v.json")},
        {QStringLiteral("HTTPS://Example.com/v.json"), QStringLiteral("https://example.com/v.json")},
        {QStringLiteral("http://localhost:8080/any/path.json"), QStringLiteral("http://localhost:8080/any/path.json")},
        {QStringLiteral("http://LocalHost/v.json"), QStringLiteral("http://localhost/v.json")},
        {QStringLiteral("http://LOOPBACK/v.json"), QStringLiteral("http://loopback/v.json")},
        {QStringLiteral("http://127.0.0.1:5000/v.json"), QStringLiteral("http://127.0.0.1:5000/v.json")},
        {QStringLiteral("http://127.20.30.40/v.json"), QStringLiteral("http://127.20.30.40/v.json")},
        {QStringLiteral("http://[::1]:9/v.json"), QStringLiteral("http://[::1]:9/v.json")},
        {QStringLiteral("http://example.com/version.json"), std::nullopt},
        {QStringLiteral("http://128.0.0.1/version.json"), std::nullopt},
        {QStringLiteral("http://localhost.example.com/version.json"), std::nullopt},
        {QStringLiteral("http://10.0.0.1/version.json"), std::nullopt},
        {QStringLiteral("http://127.999.0.1/version.json"), std::nullopt},
        {QStringLiteral("http://127.0.0.1.example.com/version.json"), std::nullopt},
        {QStringLiteral("http://[::2]/version.json"), std::nullopt},
        {QStringLiteral("ftp://example.com/version.json"), std::nullopt},
        {QStringLiteral("file:///tmp/version.json"), std::nullopt},
        {QStringLiteral("version.json"), std::nullopt},
        {QStringLiteral("/updates/version.json"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        if (c.Address) {
            EXPECT_EQ(UpdateClient::AddressOf(c.Text), QUrl(*c.Address));
            continue;
        }
        try {
            UpdateClient::AddressOf(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.Message(), AddressError);
        }
    }
}

TEST(UpdateAddress, the_variable_replaces_the_built_in_address_and_an_argument_replaces_both)
{
    struct Case {
        const char* Name;
        std::optional<std::string> Variable;
        std::optional<QString> Argument;
        std::optional<QString> Address; // nothing: the argument error
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, BuiltIn},
        {"variable", "https://mirror.example.com/version.json", std::nullopt, QStringLiteral("https://mirror.example.com/version.json")},
        {"local variable", "http://localhost:7000/version.json", std::nullopt, QStringLiteral("http://localhost:7000/version.json")},
        {"empty variable", "", std::nullopt, std::nullopt},
        {"plain http variable", "http://mirror.example.com/version.json", std::nullopt, std::nullopt},
        {"argument over variable", "https://mirror.example.com/version.json", QStringLiteral("https://other.example.com/v.json"),
         QStringLiteral("https://other.example.com/v.json")},
        {"bad argument", std::nullopt, QStringLiteral("http://other.example.com/v.json"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedEnv variable("QUILLFEN_UPDATE_URL", c.Variable);
        if (c.Address) {
            EXPECT_EQ(UpdateClient(std::nullopt, c.Argument, QStringLiteral("1.0")).ManifestAddress(), QUrl(*c.Address));
            continue;
        }
        try {
            UpdateClient(std::nullopt, c.Argument, QStringLiteral("1.0"));
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.Message(), AddressError);
        }
    }
}

TEST(UpdateVersion, the_running_version_drops_build_metadata)
{
    const QString running = UpdateClient::RunningVersion();
    EXPECT_FALSE(running.contains(QLatin1Char('+')));
    EXPECT_FALSE(running.trimmed().isEmpty());
    EXPECT_EQ(UpdateClient(std::nullopt, QStringLiteral("https://example.com/v.json")).Running(), running);
}

TEST_F(UpdateClientTest, reads_the_manifest_and_compares_versions_as_numbers)
{
    struct Case {
        QString Running;
        std::string Body;
        UpdateCheckResult Expected;
    };
    const QString downloads = QStringLiteral("https://downloads.example.com/trawl/26.4.10");
    const Case cases[] = {
        {QStringLiteral("26.4.4"), R"({"version":"26.4.10","date":"2026-04-30","downloads":"https://downloads.example.com/trawl/26.4.10","notes":"Fixes."})",
         {true, QStringLiteral("26.4.4"), QStringLiteral("26.4.10"), QDate(2026, 4, 30), downloads, true, std::nullopt}},
        {QStringLiteral("26.4.4"), R"({"version":"26.4.4"})", {true, QStringLiteral("26.4.4"), QStringLiteral("26.4.4"), std::nullopt, std::nullopt, false, std::nullopt}},
        {QStringLiteral("26.4.4"), R"({"version":"26.4.4.0"})", {true, QStringLiteral("26.4.4"), QStringLiteral("26.4.4.0"), std::nullopt, std::nullopt, true, std::nullopt}},
        {QStringLiteral("26.4"), R"({"version":"26.4.0"})", {true, QStringLiteral("26.4"), QStringLiteral("26.4.0"), std::nullopt, std::nullopt, true, std::nullopt}},
        {QStringLiteral("27.0"), R"({"version":"26.12.1"})", {true, QStringLiteral("27.0"), QStringLiteral("26.12.1"), std::nullopt, std::nullopt, false, std::nullopt}},
        {QStringLiteral("unknown"), R"({"version":"99.0"})", {true, QStringLiteral("unknown"), QStringLiteral("99.0"), std::nullopt, std::nullopt, false, std::nullopt}},
        {QStringLiteral("26.4.4"), R"({"version":"26.05","date":"2026-4-30"})", {true, QStringLiteral("26.4.4"), QStringLiteral("26.05"), std::nullopt, std::nullopt, true, std::nullopt}},
        {QStringLiteral("26.4.4"), R"({"version":"1.0","date":"30-04-2026","other":[1,2]})", {true, QStringLiteral("26.4.4"), QStringLiteral("1.0"), std::nullopt, std::nullopt, false, std::nullopt}},
        {QStringLiteral("26.4.4"), R"({"version":"1.0","date":"2026-02-30","downloads":null})", {true, QStringLiteral("26.4.4"), QStringLiteral("1.0"), std::nullopt, std::nullopt, false, std::nullopt}},
        {QStringLiteral("26.4.4"), "\xEF\xBB\xBF{\"version\":\"30.1\",\"version\":\"30.2\"}", {true, QStringLiteral("26.4.4"), QStringLiteral("30.2"), std::nullopt, std::nullopt, true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        EXPECT_EQ(CheckWith(200, c.Body, c.Running), c.Expected);
    }
    const auto received = server.ReceivedOn(path);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].Method, "GET");
    EXPECT_EQ(received[0].Header("Accept"), "application/json");
    EXPECT_EQ(LinesOf(QStringLiteral("Update")).last(), QStringLiteral("GET version.json 200"));
}

TEST_F(UpdateClientTest, an_unreadable_or_incomplete_manifest_gives_the_answer_problem)
{
    const char* const bodies[] = {
        "not json",
        "null",
        "[]",
        "\"26.4.10\"",
        "{}",
        R"({"version":null})",
        R"({"Version":"26.4.10"})",
        R"({"version":"latest"})",
        R"({"version":26.4})",
        R"({"version":"26"})",
        R"({"version":"1.2.3.4.5"})",
        R"({"version":"1.-2"})",
        R"({"version":"1.2147483648"})",
        R"({"version":" 1.2"})",
        R"({"version":"1.2","date":20260430})",
        R"({"version":"1.2","notes":["a"]})",
        R"({"version":"1.2",})",
        R"({"version":"1.2"} // done)",
        "",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(CheckWith(200, body), Failed(QStringLiteral("26.4.4"), AnswerSentence()));
    }
    EXPECT_EQ(LinesOf(QStringLiteral("Update")).size(), static_cast<qsizetype>(std::size(bodies)));
}

TEST_F(UpdateClientTest, a_failure_status_gives_the_answer_problem_and_logs_the_status)
{
    for (const int status : {404, 500, 301}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(CheckWith(status, R"({"version":"99.0"})"), Failed(QStringLiteral("26.4.4"), AnswerSentence()));
        EXPECT_EQ(LinesOf(QStringLiteral("Update")).last(), QStringLiteral("GET version.json ") + QString::number(status));
    }
}

TEST_F(UpdateClientTest, a_manifest_over_the_limit_is_not_read)
{
    const std::string huge = R"({"version":"1.2","notes":")" + std::string(UpdateClient::MaxManifestBytes, 'n') + "\"}";
    EXPECT_EQ(CheckWith(200, huge), Failed(QStringLiteral("26.4.4"), AnswerSentence()));
}

TEST_F(UpdateClientTest, an_unreachable_host_or_the_time_out_gives_the_network_problem)
{
    ScriptedAnswer slow = ScriptedAnswer::Json(200, R"({"version":"99.0"})");
    slow.Delay = 20s;
    server.Answer("GET", path, slow);
    HttpClientOptions quick;
    quick.Timeout = 200ms;
    EXPECT_EQ(ClientFor(QStringLiteral("1.0"), quick).Check({}), Failed(QStringLiteral("1.0"), NetworkSentence()));
    EXPECT_EQ(LinesOf(QStringLiteral("Update")), QStringList{QStringLiteral("GET version.json failed: TimeoutError")});

    const std::string url = server.Url(path);
    server.Stop();
    EXPECT_EQ(UpdateClient(HttpClient(), Q(url), QStringLiteral("1.0")).Check({}), Failed(QStringLiteral("1.0"), NetworkSentence()));
    EXPECT_EQ(LinesOf(QStringLiteral("Update")).last(), QStringLiteral("GET version.json failed: HttpRequestError"));
    EXPECT_EQ(LinesOf(QStringLiteral("Update")).size(), 2);
}

TEST_F(UpdateClientTest, the_callers_stop_ends_the_check_cancelled_without_a_result)
{
    ScriptedAnswer hang;
    hang.HangBeforeAnswer = true;
    server.Answer("GET", path, hang);
    std::stop_source stop;
    auto future = ClientFor(QStringLiteral("1.0")).CheckAsync(stop.get_token());
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
    EXPECT_THROW(Core::Await(future), OperationCanceled);
    EXPECT_TRUE(LinesOf(QStringLiteral("Update")).isEmpty());
}
