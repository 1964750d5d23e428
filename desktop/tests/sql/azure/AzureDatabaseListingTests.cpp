#include "core/ResourceGraph/FakeCredential.h"

#include "core/Cloud/ResourceGraphService.h"
#include "sql/AzureDatabaseListing.h"

#include "foundation/HttpRequestError.h"
#include "foundation/InvalidOperationError.h"

#include "support/QtPrinters.h"
#include "support/http/TestWebServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Core::Cloud;
using namespace Quillfen::Core::Identity;
using namespace Quillfen::Sql;
using namespace Quillfen::Testing::Http;
using namespace std::chrono_literals;

namespace Quillfen::Sql {
void PrintTo(const SqlDatabaseInfo& info, std::ostream* out)
{
    *out << '{' << info.Server.toStdString() << ", " << info.ServerName.toStdString() << ", " << info.Database.toStdString()
         << ", " << info.Location.toStdString() << ", " << info.ResourceGroup.toStdString() << ", "
         << info.SubscriptionId.toStdString() << ", " << info.SubscriptionName.toStdString() << ", "
         << info.TenantId.toStdString() << ", " << info.ServiceObjective.toStdString() << ", "
         << info.ResourceId.toStdString() << '}';
}
}

namespace {

const std::string Path = "/providers/Microsoft.ResourceGraph/resources";

QList<nlohmann::ordered_json> Rows(const char* json)
{
    QList<nlohmann::ordered_json> rows;
    for (const nlohmann::ordered_json& row : nlohmann::ordered_json::parse(json))
        rows.append(row);
    return rows;
}

class AzureListingTest : public ::testing::Test {
protected:
    TestWebServer graph;
    std::shared_ptr<FakeCredential> credential = std::make_shared<FakeCredential>();
    std::atomic<int> clientsMade = 0;

    // Clients as the program makes them, only pointed at the loopback server.
    AzureDatabaseListing::ClientFactory Factory(std::chrono::milliseconds pause = 0ms)
    {
        return [this, pause](std::shared_ptr<ITokenCredential> signer) -> std::shared_ptr<IResourceGraphService> {
            ++clientsMade;
            std::this_thread::sleep_for(pause);
            return std::make_shared<ResourceGraphService>(std::move(signer), ResourceGraphService::SharedClient(),
                                                          QString::fromStdString(graph.BaseUrl()));
        };
    }
    AzureDatabaseListing::CredentialSource Signer()
    {
        return [this] { return std::static_pointer_cast<ITokenCredential>(credential); };
    }
};

const char* const SalesRow = R"({"id":"/subscriptions/s1/resourceGroups/rg1/providers/Microsoft.Sql/servers/sql-one/databases/Sales",
    "name":"Sales","serverName":"sql-one","serverHost":"sql-one.privatelink.example.net","location":"westeurope",
    "resourceGroup":"rg1","subscriptionId":"s1","subscriptionName":"Production","tenantId":"t1","serviceObjective":"S0"})";

}

TEST(AzureDatabaseQuery, is_the_seven_line_query_joined_by_crlf)
{
    const QString expected = QStringLiteral(
        "resources\r\n"
        "| where type =~ \"microsoft.sql/servers/databases\" and name !~ \"master\"\r\n"
        "| extend serverId = tolower(tostring(split(id, \"/databases/\")[0]))\r\n"
        "| join kind=leftouter (resources | where type =~ \"microsoft.sql/servers\" | project serverId = tolower(id), "
        "serverName = name, serverHost = tostring(properties.fullyQualifiedDomainName)) on serverId\r\n"
        "| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" | project "
        "subscriptionId, subscriptionName = name) on subscriptionId\r\n"
        "| project id, name, serverName, serverHost, location, resourceGroup, subscriptionId, subscriptionName, "
        "tenantId, serviceObjective = tostring(properties.currentServiceObjectiveName)\r\n"
        "| order by serverName asc, name asc");
    EXPECT_EQ(AzureDatabaseListing::QueryText(), expected);
}

TEST(AzureDatabaseRows, map_to_databases_with_the_host_or_the_server_name_and_suffix)
{
    struct Case {
        const char* Name;
        const char* Row;
        std::optional<SqlDatabaseInfo> Expected;
    };
    const Case cases[] = {
        {"a host wins over the server name", SalesRow,
         SqlDatabaseInfo{QStringLiteral("sql-one.privatelink.example.net"), QStringLiteral("sql-one"),
                         QStringLiteral("Sales"), QStringLiteral("westeurope"), QStringLiteral("rg1"), QStringLiteral("s1"),
                         QStringLiteral("Production"), QStringLiteral("t1"), QStringLiteral("S0"),
                         QStringLiteral("/subscriptions/s1/resourceGroups/rg1/providers/Microsoft.Sql/servers/sql-one/"
                                        "databases/Sales")}},
        {"a server name without a host gets the suffix",
         R"({"id":"x","name":"Hr","serverName":"hr-srv","serverHost":"","serviceObjective":null})",
         SqlDatabaseInfo{QStringLiteral("hr-srv.example.test"), QStringLiteral("hr-srv"), QStringLiteral("Hr"), {}, {}, {},
                         {}, {}, {}, QStringLiteral("x")}},
        {"the server name comes from the id when missing",
         R"({"id":"/subscriptions/s/resourceGroups/g/providers/Microsoft.Sql/SERVERS/from-id/databases/Db","name":"Db","serverName":null})",
         SqlDatabaseInfo{QStringLiteral("from-id.example.test"), QStringLiteral("from-id"), QStringLiteral("Db"), {}, {}, {},
                         {}, {}, {},
                         QStringLiteral("/subscriptions/s/resourceGroups/g/providers/Microsoft.Sql/SERVERS/from-id/databases/Db")}},
        {"a host alone is enough", R"({"id":"/subscriptions/s/databases/Db","name":"Db","serverHost":"h.example.net"})",
         SqlDatabaseInfo{QStringLiteral("h.example.net"), {}, QStringLiteral("Db"), {}, {}, {}, {}, {}, {},
                         QStringLiteral("/subscriptions/s/databases/Db")}},
        {"values that are not text are empty",
         R"({"id":"/servers/s9","name":5,"serverName":["x"],"location":true,"resourceGroup":{},"subscriptionId":1.5,"serviceObjective":7})",
         SqlDatabaseInfo{QStringLiteral("s9.example.test"), QStringLiteral("s9"), {}, {}, {}, {}, {}, {}, {},
                         QStringLiteral("/servers/s9")}},
        {"neither a server nor a host skips the row", R"({"id":"/subscriptions/s/databases/Db","name":"Db"})",
         std::nullopt},
        {"an empty row is skipped", R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<nlohmann::ordered_json> rows{nlohmann::ordered_json::parse(c.Row)};
        const QList<SqlDatabaseInfo> databases = AzureDatabaseListing::FromRows(rows, QStringLiteral(".example.test"));
        if (!c.Expected) {
            EXPECT_TRUE(databases.isEmpty());
            continue;
        }
        ASSERT_EQ(databases.size(), 1);
        EXPECT_EQ(databases.front(), *c.Expected);
    }
}

TEST(AzureDatabaseRows, refuse_a_row_that_is_not_an_object)
{
    EXPECT_THROW(AzureDatabaseListing::FromRows(Rows(R"([{"serverName":"a"},null])"), QStringLiteral(".x")),
                 InvalidOperationError);
}

TEST_F(AzureListingTest, sends_the_query_and_keeps_the_order_of_the_rows_across_pages)
{
    graph.AnswerInTurn("POST", Path,
                       {ScriptedAnswer::Json(200, std::string(R"({"data":[)") + SalesRow
                                                      + R"(,{"id":"/servers/b-srv/databases/B"}],"$skipToken":"p2"})"),
                        ScriptedAnswer::Json(200, R"({"data":[{"id":"nothing"},{"serverName":"a-srv","name":"A"}]})")});
    AzureDatabaseListing listing(Signer(), Factory());

    const QList<SqlDatabaseInfo> databases = listing.List(QStringLiteral("tenant-9"), {});

    QStringList names;
    for (const SqlDatabaseInfo& database : databases)
        names.append(database.Server + QLatin1Char('|') + database.Database);
    // Resource Graph sorts; the listing keeps its order rather than sorting again.
    EXPECT_EQ(names, (QStringList{QStringLiteral("sql-one.privatelink.example.net|Sales"),
                                  QStringLiteral("b-srv.database.windows.net|"), QStringLiteral("a-srv.database.windows.net|A")}));

    const std::vector<ReceivedRequest> received = graph.Received();
    ASSERT_EQ(received.size(), 2u);
    const std::string query =
        "resources\\r\\n"
        "| where type =~ \\\"microsoft.sql/servers/databases\\\" and name !~ \\\"master\\\"\\r\\n"
        "| extend serverId = tolower(tostring(split(id, \\\"/databases/\\\")[0]))\\r\\n"
        "| join kind=leftouter (resources | where type =~ \\\"microsoft.sql/servers\\\" | project serverId = tolower(id), "
        "serverName = name, serverHost = tostring(properties.fullyQualifiedDomainName)) on serverId\\r\\n"
        "| join kind=leftouter (resourcecontainers | where type =~ \\\"microsoft.resources/subscriptions\\\" | project "
        "subscriptionId, subscriptionName = name) on subscriptionId\\r\\n"
        "| project id, name, serverName, serverHost, location, resourceGroup, subscriptionId, subscriptionName, "
        "tenantId, serviceObjective = tostring(properties.currentServiceObjectiveName)\\r\\n"
        "| order by serverName asc, name asc";
    EXPECT_EQ(received[0].Body, "{\"query\":\"" + query + "\",\"options\":{\"$top\":1000,\"resultFormat\":\"objectArray\"}}");
    EXPECT_EQ(received[1].Body,
              "{\"query\":\"" + query + "\",\"options\":{\"$skipToken\":\"p2\",\"$top\":1000,\"resultFormat\":\"objectArray\"}}");
    ASSERT_EQ(credential->Asked().size(), 1u);
    EXPECT_EQ(credential->Asked().front().TenantId, std::optional<QString>(QStringLiteral("tenant-9")));
}

TEST_F(AzureListingTest, reuses_the_client_of_the_first_listing)
{
    graph.Answer("POST", Path, ScriptedAnswer::Json(200, R"({"data":[]})"));
    AzureDatabaseListing listing(Signer(), Factory());
    listing.List(std::nullopt, {});
    listing.ListAsync(std::nullopt, {}).waitForFinished();
    EXPECT_EQ(clientsMade.load(), 1);
    EXPECT_EQ(graph.Received().size(), 2u);
    ASSERT_EQ(credential->Asked().size(), 2u);
    EXPECT_EQ(credential->Asked().front().TenantId, std::nullopt);
}

TEST_F(AzureListingTest, makes_one_client_when_two_first_listings_race)
{
    graph.Answer("POST", Path, ScriptedAnswer::Json(200, std::string(R"({"data":[)") + SalesRow + "]}"));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        clientsMade = 0;
        AzureDatabaseListing listing(Signer(), Factory(20ms));
        std::atomic<int> listed = 0;
        std::thread first([&] { listed += static_cast<int>(listing.List(std::nullopt, {}).size()); });
        std::thread second([&] { listed += static_cast<int>(listing.List(std::nullopt, {}).size()); });
        first.join();
        second.join();
        EXPECT_EQ(clientsMade.load(), 1);
        EXPECT_EQ(listed.load(), 2);
    }
}

TEST_F(AzureListingTest, passes_the_missing_sign_in_error_and_tries_again_next_time)
{
    QUILLFEN_DECLARE_ERROR(NotSignedIn, InvalidOperationError);
    graph.Answer("POST", Path, ScriptedAnswer::Json(200, R"({"data":[]})"));
    bool signedIn = false;
    AzureDatabaseListing listing(
        [&]() -> std::shared_ptr<ITokenCredential> {
            if (!signedIn)
                throw NotSignedIn(QStringLiteral("Sign in first."));
            return credential;
        },
        Factory());

    EXPECT_THROW(listing.List(std::nullopt, {}), NotSignedIn);
    EXPECT_TRUE(graph.Received().empty());
    EXPECT_EQ(clientsMade.load(), 0);

    signedIn = true;
    EXPECT_TRUE(listing.List(std::nullopt, {}).isEmpty());
    EXPECT_EQ(graph.Received().size(), 1u);
}

TEST_F(AzureListingTest, passes_resource_graph_failures_unchanged)
{
    graph.Answer("POST", Path, ScriptedAnswer::Json(403, R"({"error":{"code":"AuthorizationFailed","message":"Denied"}})"));
    AzureDatabaseListing listing(Signer(), Factory());
    try {
        listing.ListAsync(std::nullopt, {}).waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const HttpRequestError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Resource Graph query failed (403): AuthorizationFailed: Denied"));
        EXPECT_EQ(error.Status(), 403);
    }
}
