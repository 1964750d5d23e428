#include "TdsTestServerFixture.h"

#include "support/tds/CatalogAnswers.h"

#include "foundation/JsonError.h"

#include <atomic>
#include <thread>

using namespace Quillfen::Testing::Tds;
using namespace std::chrono_literals;

namespace {

TEST_F(TdsTestServerTest, answers_the_search_catalog_batch_from_the_fixture)
{
    auto client = LoggedIn();
    DecodedReply reply = client->Batch(SearchCatalogBatch());
    ASSERT_FALSE(reply.Malformed);
    ASSERT_EQ(reply.Sets.size(), 3);
    using Row = QList<std::optional<QString>>;
    const QString orderTotals = QStringLiteral("CREATE VIEW dbo.OrderTotals\r\nAS\r\nSELECT CustomerName, SUM(Total) AS Total\r\nFROM dbo.Orders\r\nGROUP BY CustomerName;");
    const QList<Row> objects{
        {u"dbo"_qs, u"AddOrder"_qs, u"P"_qs, std::nullopt, u"CREATE PROCEDURE dbo.AddOrder @Name nvarchar(100)\r\nAS\r\nINSERT INTO dbo.Orders (CustomerName, Total) VALUES (@Name, 0);"_qs, u"0"_qs},
        {u"dbo"_qs, u"Orders"_qs, u"U"_qs, std::nullopt, std::nullopt, u"0"_qs},
        {u"dbo"_qs, u"Orders_Audit"_qs, u"TR"_qs, u"dbo.Orders"_qs, u"CREATE TRIGGER dbo.Orders_Audit ON dbo.Orders AFTER INSERT\r\nAS\r\nSET NOCOUNT ON;"_qs, u"0"_qs},
        {u"dbo"_qs, u"OrderTotals"_qs, u"V"_qs, std::nullopt, orderTotals, u"0"_qs},
        {u"dbo"_qs, u"Secret"_qs, u"P"_qs, std::nullopt, std::nullopt, u"1"_qs},
        {u"sales"_qs, u"AllOrders"_qs, u"SN"_qs, std::nullopt, std::nullopt, u"0"_qs},
        {u"sales"_qs, u"NextNumber"_qs, u"SO"_qs, std::nullopt, std::nullopt, u"0"_qs},
    };
    EXPECT_EQ(reply.Sets[0].Rows, objects);
    const QList<Row> columns{
        {u"dbo"_qs, u"Orders"_qs, u"OrderId"_qs, u"int"_qs},
        {u"dbo"_qs, u"Orders"_qs, u"CustomerName"_qs, u"nvarchar"_qs},
        {u"dbo"_qs, u"Orders"_qs, u"Total"_qs, u"decimal"_qs},
        {u"dbo"_qs, u"OrderTotals"_qs, u"CustomerName"_qs, u"nvarchar"_qs},
        {u"dbo"_qs, u"OrderTotals"_qs, u"Total"_qs, u"decimal"_qs},
    };
    EXPECT_EQ(reply.Sets[1].Rows, columns);
    EXPECT_EQ(reply.Sets[2].Rows, (QList<Row>{{u"dbo"_qs, u"OrderList"_qs}, {u"dbo"_qs, u"Phone"_qs}}));
    ASSERT_EQ(reply.Dones.size(), 3);
    EXPECT_EQ(reply.Dones[0].Status, 0x11);
    EXPECT_EQ(reply.Dones[2].Status, 0x10);
    EXPECT_EQ(reply.Dones[0].Rows, 7u);
}

TEST_F(TdsTestServerTest, answers_the_connection_test_and_the_database_list_from_the_fixture)
{
    auto client = LoggedIn();
    DecodedReply test = client->Batch(QStringLiteral(
        "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), SUSER_SNAME(), DB_NAME()"));
    ASSERT_EQ(test.Sets.size(), 1);
    using Row = QList<std::optional<QString>>;
    EXPECT_EQ(test.Sets[0].Rows, (QList<Row>{{u"16.0.4135.4"_qs, u"Developer Edition (64-bit)"_qs, u"tester"_qs, u"Sales"_qs}}));
    DecodedReply list = client->Batch(QStringLiteral(
        "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN (N'master', N'tempdb', N'model', N'msdb') ORDER BY name"));
    ASSERT_EQ(list.Sets.size(), 1);
    EXPECT_EQ(list.Sets[0].Rows, (QList<Row>{{u"Archive"_qs}, {u"Sales"_qs}}));
}

TEST_F(TdsTestServerTest, streams_a_large_synthetic_catalog_in_order)
{
    FixtureCatalog catalog = SampleCatalog();
    FixtureSynthetic block;
    block.Prefix = QStringLiteral("Proc");
    block.Type = QStringLiteral("P");
    block.Count = 3000;
    block.CodeBytes = 6001;
    catalog.Databases[0].Synthetic.append(block);
    server.SetCatalog(catalog);
    server.SetPlpChunkSize(333);
    auto client = LoggedIn(512);
    DecodedReply reply = client->Batch(SearchCatalogBatch());
    ASSERT_FALSE(reply.Malformed);
    ASSERT_EQ(reply.Sets.size(), 3);
    ASSERT_EQ(reply.Sets[0].Rows.size(), 3007);
    QString previous;
    for (const auto& row : reply.Sets[0].Rows) {
        const QString key = *row[0] + u'.' + *row[1];
        EXPECT_LT(previous.compare(key, Qt::CaseInsensitive), 0) << key.toStdString();
        previous = key;
        if (row[1]->startsWith(QLatin1String("Proc"))) {
            EXPECT_EQ(row[4]->size(), 3000);
        }
    }
}

TEST_F(TdsTestServerTest, answers_the_object_definition_query_from_the_fixture)
{
    auto client = LoggedIn();
    auto rpc = [](const QString& schema, const QString& name) {
        QByteArray body;
        auto u16 = [&](std::uint16_t v) { body.append(char(v & 0xFF)); body.append(char(v >> 8)); };
        auto nvarchar = [&](const QString& param, const QString& value) {
            body.append(char(param.size()));
            body.append(reinterpret_cast<const char*>(param.utf16()), param.size() * 2);
            body.append('\0');
            body.append(char(0xE7));
            u16(8000);
            body.append(QByteArray::fromHex("0904d00034"));
            u16(std::uint16_t(value.size() * 2));
            body.append(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
        };
        u16(0xFFFF);
        u16(10);
        u16(0);
        nvarchar(QString(), ObjectDefinitionQuery());
        nvarchar(QString(), QStringLiteral("@schema nvarchar(128), @name nvarchar(128)"));
        nvarchar(QStringLiteral("@schema"), schema);
        nvarchar(QStringLiteral("@name"), name);
        return body;
    };
    const struct { QString Schema, Name; std::optional<QString> Code; } cases[] = {
        {"dbo", "AddOrder", u"CREATE PROCEDURE dbo.AddOrder @Name nvarchar(100)\r\nAS\r\nINSERT INTO dbo.Orders (CustomerName, Total) VALUES (@Name, 0);"_qs},
        {"DBO", "addorder", u"CREATE PROCEDURE dbo.AddOrder @Name nvarchar(100)\r\nAS\r\nINSERT INTO dbo.Orders (CustomerName, Total) VALUES (@Name, 0);"_qs},
        {"dbo", "Secret", std::nullopt},
        {"dbo", "Missing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        DecodedReply reply = client->Rpc(rpc(c.Schema, c.Name));
        ASSERT_EQ(reply.Sets.size(), 1);
        ASSERT_EQ(reply.Sets[0].Rows.size(), 1);
        EXPECT_EQ(reply.Sets[0].Rows[0][0], c.Code);
    }
}

TEST_F(TdsTestServerTest, answers_the_schema_readers_batches_with_result_sets_of_the_right_shape)
{
    auto client = LoggedIn();
    DecodedReply server = client->Batch(QStringLiteral(
        "SELECT CAST(SERVERPROPERTY('ServerName') AS nvarchar(256)), CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)),\r\n"
        "       CAST(SERVERPROPERTY('ProductLevel') AS nvarchar(128)) -- and the rest of the server batch"));
    ASSERT_EQ(server.Sets.size(), 2);
    EXPECT_EQ(server.Sets[0].Rows.value(0).value(1), u"16.0.4135.4"_qs);
    EXPECT_EQ(server.Sets[1].Rows.size(), 14);

    DecodedReply catalog = client->Batch(QStringLiteral(
        "SELECT DB_NAME(), d.collation_name, d.compatibility_level, d.recovery_model_desc, d.create_date,\r\n       CAST(DATABASEPROPERTYEX(DB_NAME(), 'Edition') AS nvarchar(128)) -- and the rest"));
    ASSERT_FALSE(catalog.Malformed);
    const QList<int> columns{34, 7, 3, 18, 26, 9, 5, 9, 3, 5, 9, 11, 12, 11, 10, 10, 11, 4, 7, 2, 6, 6, 5, 5};
    const QList<int> rows{1, 2, 2, 1, 3, 0, 0, 0, 0, 0, 0, 3, 3, 0, 1, 2, 1, 1, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(catalog.Sets.size(), 24);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(catalog.Sets[i].ColumnNames.size(), columns[i]);
        EXPECT_EQ(catalog.Sets[i].Rows.size(), rows[i]);
    }
    EXPECT_EQ(catalog.Sets[0].Rows[0][0], u"Sales"_qs);
    EXPECT_EQ(catalog.Sets[17].Rows[0][3], u"[dbo].[Orders]"_qs);
    EXPECT_EQ(catalog.Sets[14].Rows[0][3], u"dbo.Orders"_qs);
}

TEST(TdsFixtureCatalog, refuses_damaged_catalogs_with_a_clear_error)
{
    const std::pair<const char*, const char*> cases[] = {
        {"not JSON", "{\"databases\": ["},
        {"not an object", "[1, 2]"},
        {"database without a name", "{\"databases\": [{\"objects\": []}]}"},
        {"object without a name", "{\"databases\": [{\"name\": \"A\", \"objects\": [{\"type\": \"U\"}]}]}"},
        {"name of the wrong kind", "{\"databases\": [{\"name\": 5}]}"},
        {"date that is no date", "{\"databases\": [{\"name\": \"A\", \"objects\": [{\"name\": \"T\", \"created\": \"yesterday\"}]}]}"},
        {"synthetic code too large", "{\"databases\": [{\"name\": \"A\", \"synthetic\": [{\"count\": 1, \"codeBytes\": 1e12}]}]}"},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(FixtureCatalog::Parse(QByteArray(json)), Quillfen::JsonError);
    }
}

TEST(TdsFixtureCatalog, reads_objects_sorted_with_defaults_filled_in)
{
    const FixtureCatalog catalog = FixtureCatalog::Parse(R"({
        "databases": [{"name": "A", "objects": [
            {"name": "b", "schema": "Z"},
            {"name": "B", "type": "V ", "definition": "CREATE VIEW B AS SELECT 1"},
            {"name": "a", "type": "TR", "parent": {"name": "B"}}]}]})");
    ASSERT_EQ(catalog.Databases.size(), 1);
    const auto& objects = catalog.Databases[0].Objects;
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0].Name, QStringLiteral("a"));
    EXPECT_EQ(objects[0].ParentSchema, QStringLiteral("dbo"));
    EXPECT_EQ(objects[1].Type, QStringLiteral("V"));
    EXPECT_EQ(objects[1].Definition, QStringLiteral("CREATE VIEW B AS SELECT 1"));
    EXPECT_EQ(objects[2].Schema, QStringLiteral("Z"));
    EXPECT_EQ(objects[2].Type, QStringLiteral("U"));
    EXPECT_EQ(objects[2].Definition, std::nullopt);
    EXPECT_NE(catalog.Find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(catalog.Find(QStringLiteral("b")), nullptr);
}

}
