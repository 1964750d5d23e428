#include "sql/Schema/Detail/CatalogRowReaders.h"

#include "CatalogRowValues.h"
#include "FakeDataReader.h"
#include "platform/tds/NullValueError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Schema::Detail;
using namespace Quillfen::Sql::Schema::Testing;

namespace {

// Feeds the rows of one result set (numbered from 1) through its row reader, with
// the database row stored first so the catalog can be built.
DatabaseSchema ReadSet(int number, const ResultSet& rows)
{
    Catalog catalog;
    catalog.SetDatabase(DatabaseRow{"Sales", "Latin1_General_CI_AS", 150, "FULL", Stamp, {}, {}, {}});
    FakeDataReader reader({rows});
    const auto readers = CatalogRowReaders::Make(reader, catalog);
    EXPECT_EQ(readers.size(), 24);
    while (reader.Read())
        readers[number - 1]();
    return catalog.Build("srv");
}

TEST(CatalogRowReaders, read_the_database_row_with_its_options_in_order)
{
    Row row = DatabaseRowValues();
    const DatabaseSchema schema = ReadSet(1, {row});
    EXPECT_EQ(schema.Database, QStringLiteral("Sales"));
    EXPECT_EQ(schema.Properties.CompatibilityLevel, 160);
    EXPECT_EQ(schema.Properties.Edition, QString("Standard"));
    EXPECT_FALSE(schema.Properties.ServiceObjective.has_value());
    const QList<DatabaseOption>& options = schema.Properties.Options;
    ASSERT_EQ(options.size(), 27);
    EXPECT_EQ(options[0], (DatabaseOption{"Auto close", "ON"}));
    EXPECT_EQ(options[1], (DatabaseOption{"Auto shrink", "OFF"}));
    EXPECT_EQ(options[6], (DatabaseOption{"Snapshot isolation", "IN_TRANSITION_TO_ON"}));
    EXPECT_EQ(options[7], (DatabaseOption{"Page verify", "CHECKSUM"}));
    EXPECT_EQ(options[18], (DatabaseOption{"User access", "MULTI_USER"}));
    EXPECT_EQ(options[23], (DatabaseOption{"Target recovery time (seconds)", "60"}));
    EXPECT_EQ(options[26], (DatabaseOption{"Service Broker", "ON"}));

    row[8] = Null();
    const QList<DatabaseOption> fewer = ReadSet(1, {row}).Properties.Options;
    ASSERT_EQ(fewer.size(), 26);
    EXPECT_EQ(fewer[0].Name, QStringLiteral("Auto close"));
    EXPECT_EQ(fewer[1].Name, QStringLiteral("Auto create statistics"));
    EXPECT_EQ(fewer[25].Name, QStringLiteral("Service Broker"));
}

TEST(CatalogRowReaders, work_out_file_sizes_in_megabytes)
{
    const DatabaseSchema schema = ReadSet(2, {
        {QString("Sales"), QString("ROWS"), QString("PRIMARY"), qint64(1000), qint64(-1), qint64(8192), false},
        {QString("Sales_log"), QString("LOG"), Null(), qint64(127), qint64(268435456), qint64(10), true},
    });
    EXPECT_EQ(schema.Properties.Files,
              (QList<DatabaseFile>{{"Sales", "ROWS", QString("PRIMARY"), 7, std::nullopt, 64, false},
                                   {"Sales_log", "LOG", std::nullopt, 0, qint64(2097152), 10, true}}));
    EXPECT_EQ(CatalogRowReaders::ToMaxSize(-1), std::nullopt);
    EXPECT_EQ(CatalogRowReaders::ToMaxSize(255), std::optional<qint64>(1));
}

TEST(CatalogRowReaders, take_the_table_kind_from_the_first_flag_set)
{
    struct Case {
        bool Node, Edge, External, FileTable;
        TableKind Kind;
    } const cases[] = {
        {false, false, false, false, TableKind::Table}, {true, false, true, false, TableKind::Node},
        {false, true, false, false, TableKind::Edge},   {false, false, true, true, TableKind::External},
        {false, false, false, true, TableKind::FileTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        const DatabaseSchema schema = ReadSet(4, {{7, QString("dbo"), QString("T"), Stamp, Stamp, Null(), false,
                                                   QString("NON_TEMPORAL_TABLE"), Null(), c.Node, c.Edge, c.External,
                                                   c.FileTable, Null(), Null(), Null(), Null(), Null()}});
        ASSERT_EQ(schema.Tables.size(), 1);
        EXPECT_EQ(schema.Tables[0].Kind, c.Kind);
        EXPECT_FALSE(schema.Tables[0].External.has_value());
    }
}

TEST(CatalogRowReaders, read_an_external_table_and_a_system_versioned_one)
{
    const DatabaseSchema schema = ReadSet(4, {
        {7, QString("ext"), QString("R"), Stamp, Stamp, Null(), false, QString("NON_TEMPORAL_TABLE"), Null(), false, false,
         true, false, QString("Lake"), QString("/r/"), Null(), QString("dbo"), QString("R")},
        {8, QString("dbo"), QString("Live"), Stamp, Stamp, QString("PRIMARY"), true,
         QString("SYSTEM_VERSIONED_TEMPORAL_TABLE"), QString("dbo.LiveHistory"), false, false, false, false, Null(), Null(),
         Null(), Null(), Null()},
    });
    ASSERT_EQ(schema.Tables.size(), 2);
    EXPECT_EQ(schema.Tables[0].External, (ExternalTableInfo{"Lake", QString("/r/"), {}, QString("dbo"), QString("R")}));
    EXPECT_EQ(schema.Tables[1].HistoryTable, QString("dbo.LiveHistory"));
    EXPECT_TRUE(schema.Tables[1].IsMemoryOptimized);
    EXPECT_EQ(schema.Tables[1].Created, Stamp);
}

TEST(CatalogRowReaders, format_column_types_and_base_types)
{
    Catalog catalog;
    catalog.SetDatabase(DatabaseRow{"Sales", "x", 150, "FULL", Stamp, {}, {}, {}});
    FakeDataReader reader({{{7, QString("dbo"), QString("T"), Stamp, Stamp, Null(), false, QString("NON_TEMPORAL_TABLE"),
                             Null(), false, false, false, false, Null(), Null(), Null(), Null(), Null()}},
                           {TableColumnValues(7, 1, "Phone", "Phone", "dbo", true, 20, 0, 0, QString("varchar")),
                            TableColumnValues(7, 2, "Name", "nvarchar", "sys", false, 100, 0, 0),
                            TableColumnValues(7, 3, "Amount", "decimal", "sys", false, 9, 18, 2)}});
    const auto readers = CatalogRowReaders::Make(reader, catalog);
    while (reader.Read())
        readers[3]();
    reader.NextResult();
    while (reader.Read())
        readers[4]();
    const QList<ColumnInfo> columns = catalog.Build("srv").Tables.at(0).Columns;
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].Type, QStringLiteral("dbo.Phone"));
    EXPECT_EQ(columns[0].BaseType, QString("varchar(20)"));
    EXPECT_EQ(columns[1].Type, QStringLiteral("nvarchar(50)"));
    EXPECT_EQ(columns[1].BaseType, QString("nvarchar(50)"));
    EXPECT_EQ(columns[2].Type, QStringLiteral("decimal(18,2)"));
    EXPECT_TRUE(columns[2].Nullable);
}

TEST(CatalogRowReaders, read_every_optional_text_of_a_table_column)
{
    Row row{1, 1, QString("S"), QString("varbinary"), QString("sys"), false, 64, 0, 0, false, true, QString("100"), QString("5"),
            QString("([A]+(1))"), true, QString("DF_S"), QString("(0x)"), QString("Latin1_General_BIN2"), true, true,
            QString("default()"), QString("RANDOMIZED"), QString("AEAD_AES_256_CBC_HMAC_SHA_256"), QString("CEK"), Null(),
            QString("AS_ROW_START")};
    FakeDataReader reader({{row}});
    ASSERT_TRUE(reader.Read());
    const ColumnRow column = CatalogRowReaders::ReadColumn(reader);
    ColumnRow expected;
    expected.Name = "S";
    expected.Type = "varbinary(64)";
    expected.Nullable = false;
    expected.IsIdentity = true;
    expected.IdentitySeed = "100";
    expected.IdentityIncrement = "5";
    expected.Computed = "([A]+(1))";
    expected.IsPersisted = true;
    expected.DefaultName = "DF_S";
    expected.Default = "(0x)";
    expected.Collation = "Latin1_General_BIN2";
    expected.IsRowGuid = true;
    expected.IsSparse = true;
    expected.MaskingFunction = "default()";
    expected.EncryptionType = "RANDOMIZED";
    expected.EncryptionAlgorithm = "AEAD_AES_256_CBC_HMAC_SHA_256";
    expected.EncryptionKey = "CEK";
    expected.BaseType = "varbinary(64)";
    expected.GeneratedAlways = "AS_ROW_START";
    EXPECT_EQ(column, expected);
}

TEST(CatalogRowReaders, read_user_types_of_every_kind_without_failing_on_an_assembly_type)
{
    const DatabaseSchema schema = ReadSet(16, {
        {257, QString("dbo"), QString("Phone"), false, QString("nvarchar"), 40, 0, 0, true, Null()},
        {258, QString("dbo"), QString("Lines"), true, QString("sysname"), -1, 0, 0, false, 900},
        {259, QString("dbo"), QString("Point"), false, Null(), 23, 0, 0, true, Null()},
    });
    ASSERT_EQ(schema.UserTypes.size(), 3);
    EXPECT_EQ(schema.UserTypes[0].BaseType, QString("nvarchar(20)"));
    EXPECT_FALSE(schema.UserTypes[1].BaseType.has_value());
    EXPECT_TRUE(schema.UserTypes[1].IsTableType);
    EXPECT_FALSE(schema.UserTypes[2].BaseType.has_value());
    EXPECT_FALSE(schema.UserTypes[2].IsTableType);
    EXPECT_TRUE(schema.UserTypes[2].Nullable);
}

TEST(CatalogRowReaders, read_the_cache_setting_of_sequences)
{
    const auto sequence = [](const QVariant& cached, const QVariant& size) {
        return Row{40, QString("dbo"), QString("S"), QString("bigint"), QString("1"), QString("1"), QString("1"),
                   QString("99"), true, cached, size};
    };
    const DatabaseSchema schema = ReadSet(17, {sequence(false, 50), sequence(true, Null()), sequence(true, 50)});
    ASSERT_EQ(schema.Sequences.size(), 3);
    EXPECT_EQ(schema.Sequences[0].Cache, QString("NO CACHE"));
    EXPECT_FALSE(schema.Sequences[1].Cache.has_value());
    EXPECT_EQ(schema.Sequences[2].Cache, QString("50"));
    EXPECT_TRUE(schema.Sequences[2].IsCycling);
}

TEST(CatalogRowReaders, read_extended_properties_with_null_values_as_empty_text)
{
    const DatabaseSchema schema = ReadSet(23, {
        {0, 0, 0, QString("MS_Description"), Null()},
        {0, 0, 0, QString("Version"), QString("3")},
        {0, 0, 0, QString("Blank"), Null()},
    });
    EXPECT_EQ(schema.Properties.Description, QString(""));
    EXPECT_EQ(schema.Properties.ExtendedProperties, (QList<ExtendedProperty>{{"Version", "3"}, {"Blank", ""}}));
}

TEST(CatalogRowReaders, count_table_space_in_kilobytes_from_any_numeric_value)
{
    Catalog catalog;
    catalog.SetDatabase(DatabaseRow{"Sales", "x", 150, "FULL", Stamp, {}, {}, {}});
    for (int id : {1, 2, 3})
        catalog.AddTable(id, TableRow{"dbo", QString::number(id), TableKind::Table, Stamp, Stamp, {}, false, "N", {}, {}});
    FakeDataReader reader({{{1, qint64(7), qint64(3), qint64(2), qint64(1)},
                            {2, Null(), Null(), 5, Null()},
                            {3, QString("12"), 4.0, QString("3.0"), qint64(1)}}});
    const auto readers = CatalogRowReaders::Make(reader, catalog);
    while (reader.Read())
        readers[23]();
    const DatabaseSchema schema = catalog.Build("srv");
    EXPECT_EQ(schema.Tables[0].Space, (TableSpace{7, 24, 16, 8}));
    EXPECT_EQ(schema.Tables[1].Space, (TableSpace{0, 0, 40, 0}));
    EXPECT_EQ(schema.Tables[2].Space, (TableSpace{12, 32, 24, 8}));
}

TEST(CatalogRowReaders, trim_module_and_trigger_definitions_only)
{
    Catalog catalog;
    catalog.SetDatabase(DatabaseRow{"Sales", "x", 150, "FULL", Stamp, {}, {}, {}});
    FakeDataReader reader({{{5, QString("dbo"), QString("P"), QString("SQL_STORED_PROCEDURE"), Stamp, Stamp,
                             QString("\r\n  CREATE PROC P AS SELECT 1 \t\n"), false, true, true, QString("OWNER")},
                            {6, QString("dbo"), QString("E"), QString("SQL_STORED_PROCEDURE"), Stamp, Stamp, Null(), false,
                             false, false, Null()}},
                           {{9, Null(), QString("ddl"), Null(), false, false, Stamp, Stamp, QString(" CREATE TRIGGER ddl "),
                             Null()}},
                           {{QString("dbo.P"), Null(), Null(), QString("dbo"), QString("T"), Null()}}});
    const auto readers = CatalogRowReaders::Make(reader, catalog);
    for (int set : {11, 14, 21}) {
        while (reader.Read())
            readers[set]();
        reader.NextResult();
    }
    const DatabaseSchema schema = catalog.Build("srv");
    EXPECT_EQ(schema.Routines[0].Definition, QString("CREATE PROC P AS SELECT 1"));
    EXPECT_EQ(schema.Routines[0].ExecuteAs, QString("OWNER"));
    EXPECT_FALSE(schema.Routines[1].Definition.has_value());
    EXPECT_EQ(schema.Triggers[0].Definition, QString("CREATE TRIGGER ddl"));
    EXPECT_FALSE(schema.Triggers[0].Schema.has_value());
    EXPECT_EQ(schema.Dependencies.size(), 1);
}

TEST(CatalogRowReaders, fail_on_null_in_a_required_column)
{
    struct Case {
        int Set;
        Row Values;
    } const cases[] = {
        {3, {1, Null(), QString("dbo")}},
        {9, {5, QString("A"), Null()}},
        {20, {QString("db_app"), Null()}},
        {19, {5, QString("alice"), QString("SQL_USER"), Null(), Null(), Null(), Null()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Set);
        EXPECT_THROW(ReadSet(c.Set, {c.Values}), Quillfen::Tds::NullValueError);
    }
}

}
