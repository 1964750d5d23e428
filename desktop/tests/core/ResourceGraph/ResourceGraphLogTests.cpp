#include "FakeCredential.h"

#include "core/DiagnosticHttp/LoggedTest.h"

#include "core/Cloud/ResourceGraphService.h"

#include "foundation/HttpRequestError.h"

#include "support/QtPrinters.h"
#include "support/http/TestWebServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Core::Cloud;
using namespace Quillfen::Testing::Http;

class ResourceGraphLogTest : public LoggedTest {
protected:
    TestWebServer server;
};

TEST_F(ResourceGraphLogTest, logs_each_page_under_azure_without_the_token_or_the_query)
{
    const std::string path = "/providers/Microsoft.ResourceGraph/resources";
    server.AnswerInTurn("POST", path,
                        {ScriptedAnswer::Json(200, R"({"data":[],"$skipToken":"t"})"),
                         ScriptedAnswer::Json(400, R"({"error":{"code":"BadRequest","message":"No"}})")});
    ResourceGraphService service(std::make_shared<FakeCredential>(), ResourceGraphService::SharedClient(),
                                 QString::fromStdString(server.BaseUrl()));

    EXPECT_THROW(service.Query(QStringLiteral("resources | where name == 'needle'"), std::nullopt, {}), HttpRequestError);

    const QStringList lines = LinesOf(QStringLiteral("Azure"));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    const QRegularExpression shape(
        QStringLiteral("^POST 127\\.0\\.0\\.1/providers/Microsoft\\.ResourceGraph/resources (200|400) in \\d+ ms$"));
    for (const QString& line : lines)
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    const QString all = AllText();
    EXPECT_FALSE(all.contains(QString::fromLatin1(FakeCredential::Token)));
    EXPECT_FALSE(all.contains(QStringLiteral("needle")));
}
