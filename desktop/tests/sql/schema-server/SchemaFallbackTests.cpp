#include "SchemaServerFixture.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "sql/Schema/SchemaBatches.h"
#include "support/tds/SchemaAnswers.h"

#include "support/QtPrinters.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Sql;
using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Testing;

namespace {

bool IsServerBatch(const Server::ReceivedRequest& request)
{
    return request.Text.startsWith(QStringLiteral("SELECT CAST(SERVERPROPERTY('ServerName')"));
}

bool IsCatalogBatch(const Server::ReceivedRequest& request)
{
    return request.Text.startsWith(QStringLiteral("SELECT DB_NAME(), d.collation_name"));
}

class SchemaFallback : public SchemaServerFixture {
protected:
    DatabaseSchema Read() { return Sql().ReadSchema(Warehouse(), {}); }

    static const TableInfo* Find(const DatabaseSchema& schema, const QString& fullName)
    {
        for (const TableInfo& table : schema.Tables)
            if (table.FullName() == fullName)
                return &table;
        return nullptr;
    }
};

}

TEST_F(SchemaFallback, reads_no_edge_constraints_from_a_server_without_them)
{
    Server::FixtureCatalog catalog = FixtureFile();
    catalog.Server.ProductVersion = QStringLiteral("14.0.3465.1");
    catalog.Server.Raw["productVersion"] = "14.0.3465.1";
    Serve(catalog);

    const DatabaseSchema schema = Read();
    const TableInfo* knows = Find(schema, QStringLiteral("graph.Knows"));
    ASSERT_NE(knows, nullptr);
    EXPECT_TRUE(knows->EdgeConstraints.isEmpty());
    // The result sets after the edge constraints are still in their places.
    EXPECT_EQ(schema.Views.size(), 1);
    EXPECT_EQ(schema.Routines.size(), 4);
    EXPECT_EQ(schema.Principals.size(), 4);
    ASSERT_EQ(schema.Tables.size(), 8);
    EXPECT_TRUE(schema.Tables.last().Space.has_value());
}

TEST_F(SchemaFallback, a_server_without_edge_constraints_refuses_the_statement_without_its_guard)
{
    Server::FixtureCatalog catalog = FixtureFile();
    catalog.Server.Raw["edgeConstraints"] = false;
    Serve(catalog);

    QString unguarded = SchemaBatches::Catalog();
    const QString guard = QStringLiteral("IF OBJECT_ID(N'sys.edge_constraints') IS NOT NULL");
    ASSERT_TRUE(unguarded.contains(guard));
    unguarded.replace(guard, QString());

    std::unique_ptr<Tds::Connection> connection = Sql().Open(Warehouse(), {});
    try {
        std::unique_ptr<Tds::DataReader> reader = connection->ExecuteBatch(unguarded, std::chrono::seconds(30), {});
        for (int guardCount = 0; guardCount < 100 && reader->NextResult(); ++guardCount) {
        }
        reader->Close();
        ADD_FAILURE() << "the batch was not refused";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), 208);
    }
    connection->Close();
}

TEST_F(SchemaFallback, reads_no_logins_and_no_settings_on_azure_sql_database)
{
    Server::FixtureCatalog catalog = FixtureFile();
    catalog.Server.EngineEdition = 5;
    Serve(catalog);

    const DatabaseSchema schema = Read();
    ASSERT_EQ(schema.Principals.size(), 4);
    for (const PrincipalInfo& principal : schema.Principals) {
        SCOPED_TRACE(principal.Name.toStdString());
        EXPECT_EQ(principal.Login, std::nullopt);
    }
    ASSERT_TRUE(schema.ServerInfo.has_value());
    EXPECT_EQ(schema.ServerInfo->EngineEdition, 5);
    EXPECT_TRUE(schema.ServerInfo->Settings.isEmpty());
}

TEST_F(SchemaFallback, fails_with_the_exact_message_when_the_last_result_set_is_missing)
{
    const std::shared_ptr<const Server::FixtureCatalog> catalog = Served();
    TestServer().AddReply(IsCatalogBatch, [catalog](const Server::ReceivedRequest& request) {
        Server::CannedReply reply = *Server::AnswerSchemaQuery(request, catalog, QStringLiteral("Warehouse"), QStringLiteral("reader"));
        reply.ResultSets.removeLast();
        return reply;
    });
    try {
        Read();
        ADD_FAILURE() << "the read gave a schema";
    } catch (const InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The catalog query returned fewer result sets than expected."));
    }
}

TEST_F(SchemaFallback, reads_the_catalog_on_the_same_connection_after_the_server_batch_fails)
{
    struct Case {
        const char* Name;
        int ResultSets;  // of the server batch that arrive
        bool Error;
    };
    const Case cases[] = {
        {"an error on the second statement", 1, true},
        {"an error before any row", 0, true},
        {"a missing second result set", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestServer().ClearReplies();
        TestServer().ClearReceived();
        const std::shared_ptr<const Server::FixtureCatalog> catalog = Served();
        const int sets = c.ResultSets;
        const bool error = c.Error;
        TestServer().AddReply(IsServerBatch, [catalog, sets, error](const Server::ReceivedRequest& request) {
            Server::CannedReply reply = *Server::AnswerSchemaQuery(request, catalog, QStringLiteral("Warehouse"), QStringLiteral("reader"));
            reply.ResultSets = reply.ResultSets.first(sets);
            if (error)
                reply.Messages.append(Server::ServerMessage{229, 5, 14,
                                                            QStringLiteral("The SELECT permission was denied on the object 'configurations'."),
                                                            1, {}});
            return reply;
        });

        const DatabaseSchema schema = Read();
        EXPECT_EQ(schema.ServerInfo, std::nullopt);
        EXPECT_EQ(schema.Database, QStringLiteral("Warehouse"));
        EXPECT_EQ(schema.Tables.size(), 8);

        const QList<Server::ReceivedRequest> received = TestServer().Received();
        const auto server = std::find_if(received.begin(), received.end(), IsServerBatch);
        const auto batch = std::find_if(received.begin(), received.end(), IsCatalogBatch);
        ASSERT_NE(server, received.end());
        ASSERT_NE(batch, received.end());
        EXPECT_EQ(server->ConnectionNumber, batch->ConnectionNumber);
    }
}

TEST_F(SchemaFallback, refuses_a_fixture_row_of_the_wrong_width_with_a_server_error)
{
    Server::FixtureCatalog catalog = FixtureFile();
    catalog.Databases[0].Raw["schemaRows"]["synonyms"] = nlohmann::ordered_json::array({nlohmann::ordered_json::array({801, "dbo"})});
    Serve(catalog);
    try {
        Read();
        ADD_FAILURE() << "the read gave a schema";
    } catch (const SqlServerError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"schemaRows.synonyms\""))) << error.Message().toStdString();
    }
}

TEST_F(SchemaFallback, reads_a_database_without_user_objects)
{
    Server::FixtureCatalog catalog = FixtureFile();
    Server::FixtureDatabase empty;
    empty.Name = QStringLiteral("Empty");
    empty.DatabaseId = 12;
    catalog.Databases.append(empty);
    Serve(catalog);

    const DatabaseSchema schema = Sql().ReadSchema(Warehouse().WithDatabase(QStringLiteral("Empty")), {});
    EXPECT_EQ(schema.Database, QStringLiteral("Empty"));
    EXPECT_FALSE(schema.Properties.Files.isEmpty());
    ASSERT_EQ(schema.Schemas.size(), 1);
    EXPECT_EQ(schema.Schemas.first().Name, QStringLiteral("dbo"));
    EXPECT_FALSE(schema.Principals.isEmpty());
    EXPECT_TRUE(schema.Tables.isEmpty());
    EXPECT_TRUE(schema.Views.isEmpty());
    EXPECT_TRUE(schema.Routines.isEmpty());
    EXPECT_TRUE(schema.Triggers.isEmpty());
    EXPECT_TRUE(schema.UserTypes.isEmpty());
    EXPECT_TRUE(schema.Sequences.isEmpty());
    EXPECT_TRUE(schema.Synonyms.isEmpty());
}

TEST_F(SchemaFallback, a_stop_while_either_batch_is_answered_ends_the_read_as_canceled)
{
    struct Case {
        const char* Name;
        bool (*Picks)(const Server::ReceivedRequest&);
        std::int64_t AfterRows;
    };
    const Case cases[] = {
        {"the server batch", IsServerBatch, 0},
        {"the catalog batch, among its rows", IsCatalogBatch, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestServer().ClearReceived();
        TestServer().ClearFaults();
        Server::FaultPlan stall;
        stall.Kind = Server::FaultKind::Stall;
        stall.AfterRows = c.AfterRows;
        stall.StallFor = std::chrono::seconds(20);
        TestServer().SetFaultFor(c.Picks, stall);

        std::stop_source stop;
        QFuture<DatabaseSchema> reading = Sql().ReadSchemaAsync(Warehouse(), stop.get_token());
        bool asked = false;
        for (int wait = 0; wait < 1500 && !asked; ++wait) {
            const QList<Server::ReceivedRequest> received = TestServer().Received();
            asked = std::any_of(received.begin(), received.end(), c.Picks);
            if (!asked)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(asked);
        stop.request_stop();
        EXPECT_THROW(reading.result(), OperationCanceled);
        TestServer().ClearFaults();
    }
}
