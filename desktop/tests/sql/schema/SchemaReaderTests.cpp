#include "sql/Schema/SchemaReader.h"

#include "CatalogRowValues.h"
#include "FakeConnection.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "platform/tds/NullValueError.h"
#include "sql/Schema/SchemaBatches.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Schema::Testing;
using Quillfen::InvalidOperationError;
using Quillfen::OperationCanceled;
using Quillfen::SqlServerError;

namespace {

std::exception_ptr ServerError()
{
    return std::make_exception_ptr(
        SqlServerError(QStringLiteral("Permission denied."), {Quillfen::SqlServerMessage{229, 5, 14, "Permission denied."}}, true));
}

class SchemaReading : public ::testing::Test {
protected:
    FakeConnection connection;
    std::stop_source stop;
};

TEST_F(SchemaReading, reads_the_server_then_the_catalog_into_a_schema)
{
    connection.Plan({ServerSets(), nullptr, {}});
    connection.Plan({SmallCatalog(), nullptr, {}});

    const DatabaseSchema schema = SchemaReader::Read(connection, "srv01.example", stop.get_token());

    ASSERT_EQ(connection.Batches.size(), 2);
    EXPECT_EQ(connection.Batches[0], SchemaBatches::Server());
    EXPECT_EQ(connection.Batches[1], SchemaBatches::Catalog());
    EXPECT_EQ(connection.Timeouts, (QList<std::chrono::seconds>{std::chrono::seconds(300), std::chrono::seconds(300)}));

    EXPECT_EQ(schema.Server, QStringLiteral("srv01.example"));
    EXPECT_EQ(schema.Database, QStringLiteral("Sales"));
    EXPECT_EQ(schema.Properties.Files.size(), 1);
    EXPECT_EQ(schema.Schemas.size(), 1);
    ASSERT_EQ(schema.Tables.size(), 1);
    EXPECT_EQ(schema.Tables[0].Columns.size(), 1);
    EXPECT_EQ(schema.Tables[0].Space, (TableSpace{3, 24, 16, 8}));
    ASSERT_EQ(schema.Views.size(), 1);
    EXPECT_EQ(schema.Views[0].Definition, QString("SELECT 1 AS A"));
    EXPECT_EQ(schema.Views[0].Columns.size(), 1);
    EXPECT_EQ(schema.Principals.size(), 1);
    EXPECT_EQ(schema.Dependencies.size(), 1);

    ASSERT_TRUE(schema.ServerInfo.has_value());
    const ServerInfo& server = *schema.ServerInfo;
    EXPECT_EQ(server.Name, QStringLiteral("SRV01"));
    EXPECT_EQ(server.Product(), QStringLiteral("SQL Server 2022"));
    EXPECT_EQ(server.UpdateLevel, QString("CU12"));
    EXPECT_EQ(server.EngineEdition, 3);
    EXPECT_EQ(server.Settings, (QList<ServerSetting>{{"clr enabled", "0"}, {"max degree of parallelism", ""}}));
}

TEST_F(SchemaReading, fills_missing_server_facts_from_the_connection)
{
    QList<ResultSet> sets{{{Null(), Null(), Null(), Null(), Null(), Null(), Null()}}, {}};
    connection.Plan({sets, nullptr, {}});
    const std::optional<ServerInfo> server = SchemaReader::ReadServer(connection, "srv01.example", stop.get_token());
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(*server, (ServerInfo{"srv01.example", "", {}, {}, {}, 0, {}, {}}));
}

TEST_F(SchemaReading, gives_no_server_facts_when_the_first_result_set_is_empty)
{
    connection.Plan({{{}, {{QString("clr enabled"), QString("1")}}}, nullptr, {}});
    EXPECT_FALSE(SchemaReader::ReadServer(connection, "srv", stop.get_token()).has_value());
}

TEST_F(SchemaReading, swallows_server_and_invalid_operation_failures_of_the_server_batch)
{
    struct Case {
        const char* Name;
        FakeConnection::Reply Reply;
    };
    const Case cases[] = {
        {"refused batch", {{}, ServerError(), {}}},
        {"error on the second statement", {ServerSets(), nullptr, [](FakeDataReader& r) { r.FailAt(1, -1); }}},
        {"error while reading settings", {ServerSets(), nullptr, [](FakeDataReader& r) { r.FailAt(1, 1); }}},
        {"missing second result set", {{ServerSets()[0]}, nullptr, {}}},
        {"wrong state", {{}, std::make_exception_ptr(InvalidOperationError(QStringLiteral("Busy."))), {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeConnection fresh;
        fresh.Plan(c.Reply);
        fresh.Plan({SmallCatalog(), nullptr, {}});
        const DatabaseSchema schema = SchemaReader::Read(fresh, "srv", stop.get_token());
        EXPECT_FALSE(schema.ServerInfo.has_value());
        EXPECT_EQ(schema.Tables.size(), 1);
        EXPECT_EQ(fresh.Batches.size(), 2);
    }
}

TEST_F(SchemaReading, lets_other_failures_of_the_server_batch_end_the_read)
{
    QList<ResultSet> sets = ServerSets();
    sets[1] = {{Null(), QString("1")}};
    connection.Plan({sets, nullptr, {}});
    connection.Plan({SmallCatalog(), nullptr, {}});
    EXPECT_THROW(SchemaReader::Read(connection, "srv", stop.get_token()), Quillfen::Tds::NullValueError);
    EXPECT_EQ(connection.Batches.size(), 1);
}

TEST_F(SchemaReading, always_ends_with_the_stop_when_stopped)
{
    struct Case {
        const char* Name;
        FakeConnection::Reply Server;
    };
    const Case cases[] = {
        {"server answers", {ServerSets(), nullptr, {}}},
        {"server batch fails as well", {{}, ServerError(), {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeConnection fresh;
        fresh.Plan(c.Server);
        fresh.Plan({SmallCatalog(), nullptr, {}});
        std::stop_source stopped;
        stopped.request_stop();
        EXPECT_THROW(SchemaReader::Read(fresh, "srv", stopped.get_token()), OperationCanceled);
    }
}

TEST_F(SchemaReading, stops_between_rows_of_the_catalog)
{
    std::stop_source stopping;
    // Stop once the first row of the catalog has been handed over.
    int rows = 0;
    FakeDataReader reader(SmallCatalog());
    EXPECT_THROW(SchemaReader::ReadRows(
                     reader,
                     [&] {
                         ++rows;
                         stopping.request_stop();
                     },
                     stopping.get_token()),
                 OperationCanceled);
    EXPECT_EQ(rows, 1);
}

TEST_F(SchemaReading, fails_when_the_catalog_has_fewer_result_sets)
{
    QList<ResultSet> sets = SmallCatalog();
    sets.removeLast();
    connection.Plan({ServerSets(), nullptr, {}});
    connection.Plan({sets, nullptr, {}});
    try {
        SchemaReader::Read(connection, "srv", stop.get_token());
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The catalog query returned fewer result sets than expected."));
    }
}

TEST_F(SchemaReading, fails_when_the_catalog_has_no_database_row)
{
    QList<ResultSet> sets = SmallCatalog();
    sets[0].clear();
    connection.Plan({ServerSets(), nullptr, {}});
    connection.Plan({sets, nullptr, {}});
    try {
        SchemaReader::Read(connection, "srv", stop.get_token());
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The catalog query did not return the database."));
    }
}

TEST_F(SchemaReading, passes_a_server_error_of_the_catalog_batch_on_and_frees_the_connection)
{
    connection.Plan({ServerSets(), nullptr, {}});
    connection.Plan({SmallCatalog(), nullptr, [](FakeDataReader& r) { r.FailAt(5, 0); }});
    try {
        SchemaReader::Read(connection, "srv", stop.get_token());
        FAIL() << "no error";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), 50000);
    }
    // The reader was let go, so the connection takes the next command.
    connection.Plan({{}, nullptr, {}});
    EXPECT_NO_THROW(connection.ExecuteBatch(QStringLiteral("SELECT 1;"), std::chrono::seconds(30), stop.get_token()));
}

TEST_F(SchemaReading, reads_on_the_pool_and_hands_back_the_original_error_type)
{
    connection.Plan({ServerSets(), nullptr, {}});
    connection.Plan({SmallCatalog(), nullptr, {}});
    const DatabaseSchema schema = Quillfen::Core::Await(SchemaReader::ReadAsync(connection, "srv", stop.get_token()));
    EXPECT_EQ(schema.Database, QStringLiteral("Sales"));

    FakeConnection failing;
    failing.Plan({ServerSets(), nullptr, {}});
    failing.Plan({{}, ServerError(), {}});
    EXPECT_THROW(Quillfen::Core::Await(SchemaReader::ReadAsync(failing, "srv", stop.get_token())), SqlServerError);
}

}
