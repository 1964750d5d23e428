#include "sql/Schema/TableScript.h"

#include "ScriptBuilders.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Schema::Testing;

namespace {

const std::optional<QString> Latin = QStringLiteral("Latin1_General_CI_AS");

TEST(TableScript, scripts_an_ordinary_table_with_key_disabled_foreign_key_and_indexes)
{
    TableInfo table = Table("dbo", "Orders");
    ColumnInfo id = Column("Id", "int");
    id.IsIdentity = true;
    id.IdentitySeed = "1";
    id.IdentityIncrement = "1";
    ColumnInfo customer = Column("CustomerId", "int");
    ColumnInfo note = Column("Note", "nvarchar(200)", true);
    note.Collation = "latin1_general_ci_as";
    ColumnInfo code = Column("Code", "varchar(10)");
    code.Collation = "Latin1_General_BIN2";
    code.DefaultName = "DF_Orders_Code";
    code.Default = "('x')";
    table.Columns = {id, customer, note, code};
    table.Indexes = {Key("PK_Orders", "CLUSTERED", {{"Id", false, false}}),
                     Index("IX_Customer", "NONCLUSTERED", {{"CustomerId", true, false}, {"Note", false, true}})};
    table.Indexes[1].IsDisabled = true;
    ForeignKeyInfo key = ForeignKey("FK_Orders_Customers", {"CustomerId"}, "dbo", "Customers", {"Id"}, "SET_NULL");
    key.IsDisabled = true;
    table.ForeignKeys = {key};

    EXPECT_EQ(TableScript::Create(table, Latin),
              "CREATE TABLE [dbo].[Orders]\n"
              "(\n"
              "    [Id] int IDENTITY(1, 1) NOT NULL,\n"
              "    [CustomerId] int NOT NULL,\n"
              "    [Note] nvarchar(200) NULL,\n"
              "    [Code] varchar(10) COLLATE Latin1_General_BIN2 NOT NULL CONSTRAINT [DF_Orders_Code] DEFAULT ('x'),\n"
              "    CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED ([Id])\n"
              ")\n"
              "GO\n"
              "ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [FK_Orders_Customers] FOREIGN KEY ([CustomerId]) "
              "REFERENCES [dbo].[Customers] ([Id]) ON DELETE SET NULL\n"
              "GO\n"
              "ALTER TABLE [dbo].[Orders] NOCHECK CONSTRAINT [FK_Orders_Customers]\n"
              "GO\n"
              "CREATE NONCLUSTERED INDEX [IX_Customer] ON [dbo].[Orders] ([CustomerId] DESC) INCLUDE ([Note])\n"
              "GO\n");
}

TEST(TableScript, writes_each_column_option_in_its_order)
{
    struct Case {
        const char* Name;
        std::function<ColumnInfo()> Make;
        std::optional<QString> Collation;
        const char* Line;
    };
    const Case cases[] = {
        {"identity with seed only",
         [] {
             ColumnInfo c = Column("Id", "int", true);
             c.IsIdentity = true;
             c.IdentitySeed = "100";
             return c;
         },
         Latin, "[Id] int IDENTITY(100, 1) NULL"},
        {"every option",
         [] {
             ColumnInfo c = Column("Secret", "nvarchar(50)", true);
             c.Collation = "Latin1_General_BIN2";
             c.IsSparse = true;
             c.MaskingFunction = "partial(1,\"x'x\",0)";
             c.Encryption = ColumnEncryption{"CEK]1", "DETERMINISTIC", "AEAD_AES_256_CBC_HMAC_SHA_256"};
             c.IsRowGuid = true;
             c.Default = "(N'a')";
             return c;
         },
         Latin,
         "[Secret] nvarchar(50) COLLATE Latin1_General_BIN2 SPARSE MASKED WITH (FUNCTION = 'partial(1,\"x''x\",0)') "
         "ENCRYPTED WITH (COLUMN_ENCRYPTION_KEY = [CEK]]1], ENCRYPTION_TYPE = DETERMINISTIC, "
         "ALGORITHM = 'AEAD_AES_256_CBC_HMAC_SHA_256') ROWGUIDCOL NULL DEFAULT (N'a')"},
        {"encryption without algorithm",
         [] {
             ColumnInfo c = Column("S", "varbinary(64)");
             c.Encryption = ColumnEncryption{"CEK", "", ""};
             return c;
         },
         Latin, "[S] varbinary(64) ENCRYPTED WITH (COLUMN_ENCRYPTION_KEY = [CEK], ENCRYPTION_TYPE = , ALGORITHM = '') NOT NULL"},
        {"collation equal but for case",
         [] {
             ColumnInfo c = Column("N", "nchar(5)");
             c.Collation = "LATIN1_GENERAL_CI_AS";
             return c;
         },
         Latin, "[N] nchar(5) NOT NULL"},
        {"no database collation",
         [] {
             ColumnInfo c = Column("N", "nchar(5)");
             c.Collation = "Latin1_General_CI_AS";
             return c;
         },
         std::nullopt, "[N] nchar(5) COLLATE Latin1_General_CI_AS NOT NULL"},
        {"persisted computed not null",
         [] {
             ColumnInfo c = Column("Total", "int");
             c.Computed = "([A]*(2))";
             c.IsPersisted = true;
             c.Collation = "X";
             return c;
         },
         Latin, "[Total] AS ([A]*(2)) PERSISTED NOT NULL"},
        {"persisted computed nullable",
         [] {
             ColumnInfo c = Column("Total", "int", true);
             c.Computed = "([A]*(2))";
             c.IsPersisted = true;
             return c;
         },
         Latin, "[Total] AS ([A]*(2)) PERSISTED"},
        {"computed not persisted",
         [] {
             ColumnInfo c = Column("Total", "int");
             c.Computed = "([A]+[B])";
             return c;
         },
         Latin, "[Total] AS ([A]+[B])"},
        {"default without a name",
         [] {
             ColumnInfo c = Column("At", "datetime2(7)");
             c.Default = "(sysdatetime())";
             return c;
         },
         Latin, "[At] datetime2(7) NOT NULL DEFAULT (sysdatetime())"},
        {"alias type of regular names",
         [] { return Column("Phone", "dbo.Phone", true); }, Latin, "[Phone] dbo.Phone NULL"},
        {"bracket in a column name",
         [] { return Column("a]b", "int"); }, Latin, "[a]]b] int NOT NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TableScript::ColumnLine(c.Make(), c.Collation), QString::fromUtf8(c.Line));
    }
}

TEST(TableScript, scripts_tables_of_each_kind_and_shape)
{
    struct Case {
        const char* Name;
        std::function<TableInfo()> Make;
        const char* Script;
    };
    const Case cases[] = {
        {"node table without inner lines",
         [] {
             TableInfo t = Table("g", "Person");
             t.Kind = TableKind::Node;
             return t;
         },
         "CREATE TABLE [g].[Person] AS NODE\nGO\n"},
        {"plain table without inner lines",
         [] { return Table("dbo", "Empty"); }, "CREATE TABLE [dbo].[Empty]\nGO\n"},
        {"only columns",
         [] { return Table("dbo", "T", {Column("A", "int"), Column("B", "bit", true)}); },
         "CREATE TABLE [dbo].[T]\n(\n    [A] int NOT NULL,\n    [B] bit NULL\n)\nGO\n"},
        {"names with brackets",
         [] {
             TableInfo t = Table("s]1", "t]]2", {Column("c]", "int")});
             t.Indexes = {Index("I]x", "NONCLUSTERED", {{"c]", false, false}})};
             return t;
         },
         "CREATE TABLE [s]]1].[t]]]]2]\n(\n    [c]]] int NOT NULL\n)\nGO\n"
         "CREATE NONCLUSTERED INDEX [I]]x] ON [s]]1].[t]]]]2] ([c]]])\nGO\n"},
        {"disabled check constraint",
         [] {
             TableInfo t = Table("dbo", "T", {Column("A", "int")});
             t.CheckConstraints = {CheckConstraintInfo{"CK_A", "A", "([A]>(0))", true},
                                   CheckConstraintInfo{"CK_B", std::nullopt, "([A]<(9))", false}};
             return t;
         },
         "CREATE TABLE [dbo].[T]\n(\n    [A] int NOT NULL,\n    CONSTRAINT [CK_A] CHECK ([A]>(0)),\n"
         "    CONSTRAINT [CK_B] CHECK ([A]<(9))\n)\nGO\nALTER TABLE [dbo].[T] NOCHECK CONSTRAINT [CK_A]\nGO\n"},
        {"unique constraint, unscripted and columnstore indexes",
         [] {
             TableInfo t = Table("dbo", "D", {Column("Id", "int"), Column("Doc", "xml", true), Column("Shape", "geography", true)});
             IndexInfo unique = Index("UQ_Id", "NONCLUSTERED", {{"Id", false, false}});
             unique.IsUnique = true;
             unique.IsUniqueConstraint = true;
             IndexInfo filtered = Index("UX_Doc", "NONCLUSTERED", {{"Id", false, false}});
             filtered.IsUnique = true;
             filtered.Filter = "([Id]>(0))";
             IndexInfo columnstore = Index("NCCI", "NONCLUSTERED COLUMNSTORE", {{"Id", true, false}, {"Shape", false, false}});
             columnstore.Filter = "([Id]<(5))";
             t.Indexes = {unique,
                          Index("CCI", "CLUSTERED COLUMNSTORE", {}),
                          Index("HX", "NONCLUSTERED HASH", {{"Id", false, false}}),
                          columnstore,
                          Index("SX", "SPATIAL", {{"Shape", false, false}}),
                          filtered,
                          Index("XX", "XML", {{"Doc", false, false}})};
             return t;
         },
         "CREATE TABLE [dbo].[D]\n(\n    [Id] int NOT NULL,\n    [Doc] xml NULL,\n    [Shape] geography NULL,\n"
         "    CONSTRAINT [UQ_Id] UNIQUE NONCLUSTERED ([Id])\n)\nGO\n"
         "CREATE CLUSTERED COLUMNSTORE INDEX [CCI] ON [dbo].[D]\nGO\n"
         "-- NONCLUSTERED HASH index [HX] is not scripted\n"
         "CREATE NONCLUSTERED COLUMNSTORE INDEX [NCCI] ON [dbo].[D] ([Id], [Shape]) WHERE ([Id]<(5))\nGO\n"
         "-- SPATIAL index [SX] is not scripted\n"
         "CREATE UNIQUE NONCLUSTERED INDEX [UX_Doc] ON [dbo].[D] ([Id]) WHERE ([Id]>(0))\nGO\n"
         "-- XML index [XX] is not scripted\n"},
        {"edge table with edge constraints and graph columns",
         [] {
             TableInfo t = Table("g", "Likes", {Column("Since", "date", true)});
             t.Kind = TableKind::Edge;
             t.EdgeConstraints = {
                 EdgeConstraintInfo{"EC_1", {{"g", "Person", "g", "City"}, {"g", "Person", "g", "Person"}}, "CASCADE", true},
                 EdgeConstraintInfo{"EC_2", {{"g", "City", "g", "City"}}, "NO_ACTION", false}};
             t.Indexes = {Index("IX_Ends", "NONCLUSTERED", {{"$from_id", false, false}, {"$to_id", true, false}}),
                          Index("IX_Edge", "NONCLUSTERED", {{"$edge_id", false, false}, {"$node_id", false, true}})};
             t.ForeignKeys = {ForeignKey("FK_Since", {"$from_id"}, "g", "Person", {"$node_id"}, "CASCADE", "CASCADE")};
             return t;
         },
         "CREATE TABLE [g].[Likes]\n(\n    [Since] date NULL,\n"
         "    CONSTRAINT [EC_1] CONNECTION ([g].[Person] TO [g].[City], [g].[Person] TO [g].[Person]) ON DELETE CASCADE,\n"
         "    CONSTRAINT [EC_2] CONNECTION ([g].[City] TO [g].[City])\n)\nAS EDGE\nGO\n"
         "ALTER TABLE [g].[Likes] NOCHECK CONSTRAINT [EC_1]\nGO\n"
         "ALTER TABLE [g].[Likes] ADD CONSTRAINT [FK_Since] FOREIGN KEY ([$from_id]) REFERENCES [g].[Person] ([$node_id]) "
         "ON DELETE CASCADE ON UPDATE CASCADE\nGO\n"
         "CREATE NONCLUSTERED INDEX [IX_Ends] ON [g].[Likes] ($from_id, $to_id DESC)\nGO\n"
         "CREATE NONCLUSTERED INDEX [IX_Edge] ON [g].[Likes] ($edge_id) INCLUDE ($node_id)\nGO\n"},
        {"node table with columns and a key",
         [] {
             TableInfo t = Table("g", "Person", {Column("Name", "nvarchar(50)")});
             t.Kind = TableKind::Node;
             t.Indexes = {Key("PK_P", "NONCLUSTERED", {{"$node_id", false, false}})};
             return t;
         },
         "CREATE TABLE [g].[Person]\n(\n    [Name] nvarchar(50) NOT NULL,\n    CONSTRAINT [PK_P] PRIMARY KEY NONCLUSTERED ($node_id)\n)\nAS NODE\nGO\n"},
        {"memory-optimized system-versioned table",
         [] {
             TableInfo t = Table("dbo", "Live", {Column("Id", "int")});
             t.IsMemoryOptimized = true;
             t.HistoryTable = "dbo.LiveHistory";
             t.Indexes = {Key("PK_Live", "NONCLUSTERED HASH", {{"Id", false, false}})};
             return t;
         },
         "-- Memory-optimized table: WITH (MEMORY_OPTIMIZED = ON) is not scripted\n"
         "-- System-versioned table with history in dbo.LiveHistory: the PERIOD and SYSTEM_VERSIONING options are not scripted\n"
         "CREATE TABLE [dbo].[Live]\n(\n    [Id] int NOT NULL,\n    CONSTRAINT [PK_Live] PRIMARY KEY NONCLUSTERED ([Id])\n)\nGO\n"},
        {"file table ignores everything else",
         [] {
             TableInfo t = Table("dbo", "Docs", {Column("name", "nvarchar(255)")});
             t.Kind = TableKind::FileTable;
             t.ForeignKeys = {ForeignKey("FK", {"a"}, "dbo", "X", {"b"})};
             t.Indexes = {Index("IX", "NONCLUSTERED", {{"name", false, false}})};
             return t;
         },
         "-- FileTable: SQL Server makes its columns, keys and indexes; the FILETABLE_DIRECTORY and "
         "FILETABLE_COLLATE_FILENAME options are not scripted\nCREATE TABLE [dbo].[Docs] AS FILETABLE\nGO\n"},
        {"external table with every option",
         [] {
             TableInfo t = Table("ext", "Sales", {Column("Id", "int"), Column("Name", "nvarchar(20)", true)});
             t.Kind = TableKind::External;
             t.External = ExternalTableInfo{"Lake]1", QString("/sales/o'brien/"), QString("Parquet"), QString("dbo"), QString("Sales")};
             t.ForeignKeys = {ForeignKey("FK", {"a"}, "dbo", "X", {"b"})};
             return t;
         },
         "-- External table: reject and distribution options, if set, are not scripted\n"
         "CREATE EXTERNAL TABLE [ext].[Sales]\n(\n    [Id] int NOT NULL,\n    [Name] nvarchar(20) NULL\n)\n"
         "WITH (DATA_SOURCE = [Lake]]1], LOCATION = N'/sales/o''brien/', FILE_FORMAT = [Parquet], SCHEMA_NAME = N'dbo', "
         "OBJECT_NAME = N'Sales')\nGO\n"},
        {"external table with its data source only",
         [] {
             TableInfo t = Table("ext", "Remote", {Column("Id", "int")});
             t.Kind = TableKind::External;
             t.External = ExternalTableInfo{"Other", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
             return t;
         },
         "-- External table: reject and distribution options, if set, are not scripted\n"
         "CREATE EXTERNAL TABLE [ext].[Remote]\n(\n    [Id] int NOT NULL\n)\nWITH (DATA_SOURCE = [Other])\nGO\n"},
        {"foreign keys with several columns and no actions",
         [] {
             TableInfo t = Table("dbo", "Line", {Column("A", "int"), Column("B", "int")});
             t.ForeignKeys = {ForeignKey("FK_AB", {"A", "B"}, "dbo", "Head", {"X", "Y"}),
                              ForeignKey("FK_Up", {"A"}, "dbo", "Head", {"X"}, "NO_ACTION", "SET_DEFAULT")};
             return t;
         },
         "CREATE TABLE [dbo].[Line]\n(\n    [A] int NOT NULL,\n    [B] int NOT NULL\n)\nGO\n"
         "ALTER TABLE [dbo].[Line] ADD CONSTRAINT [FK_AB] FOREIGN KEY ([A], [B]) REFERENCES [dbo].[Head] ([X], [Y])\nGO\n"
         "ALTER TABLE [dbo].[Line] ADD CONSTRAINT [FK_Up] FOREIGN KEY ([A]) REFERENCES [dbo].[Head] ([X]) ON UPDATE SET DEFAULT\nGO\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TableScript::Create(c.Make(), Latin), QString::fromUtf8(c.Script));
    }
}

TEST(TableScript, keeps_crafted_names_in_comments_on_their_comment_line)
{
    TableInfo table = Table("dbo", "T", {Column("A", "int")});
    table.HistoryTable = QStringLiteral("dbo.H\r\nDROP TABLE dbo.Victim\u2028--");
    table.Indexes = {Index(QStringLiteral("X\nDROP TABLE dbo.Victim\n--"), "XML", {{"A", false, false}})};

    const QString script = TableScript::Create(table, Latin);
    EXPECT_EQ(script,
              QStringLiteral("-- System-versioned table with history in dbo.H  DROP TABLE dbo.Victim --: the PERIOD and "
                             "SYSTEM_VERSIONING options are not scripted\n"
                             "CREATE TABLE [dbo].[T]\n(\n    [A] int NOT NULL\n)\nGO\n"
                             "-- XML index [X DROP TABLE dbo.Victim --] is not scripted\n"));
    for (const QString& line : script.split(u'\n'))
        EXPECT_FALSE(line.startsWith(QStringLiteral("DROP"))) << line.toStdString();
}

TEST(TableScript, brackets_a_user_type_name_unless_both_parts_are_regular_identifiers)
{
    struct Case {
        QString Type;
        QString Expected;
    } const cases[] = {
        {"dbo.Phone", "[C] dbo.Phone NOT NULL"},
        {"_s.T_1#$@", "[C] _s.T_1#$@ NOT NULL"},
        {"dbo.Phone NOT NULL; DROP TABLE dbo.Victim; --", "[C] [dbo].[Phone NOT NULL; DROP TABLE dbo.Victim; --] NOT NULL"},
        {"my schema.Phone", "[C] [my schema].[Phone] NOT NULL"},
        {"dbo.x]y", "[C] [dbo].[x]]y] NOT NULL"},
        {"a.b.c", "[C] [a].[b.c] NOT NULL"},
        {"1dbo.Phone", "[C] [1dbo].[Phone] NOT NULL"},
        {"nvarchar(max)", "[C] nvarchar(max) NOT NULL"},
        {"decimal(18,2)", "[C] decimal(18,2) NOT NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type.toStdString());
        EXPECT_EQ(TableScript::ColumnLine(Column("C", c.Type), Latin), c.Expected);
    }
}

TEST(TableScript, quotes_names_by_doubling_closing_brackets)
{
    EXPECT_EQ(TableScript::Quote("a]b]]"), QStringLiteral("[a]]b]]]]]"));
    EXPECT_EQ(TableScript::Quote(""), QStringLiteral("[]"));
    EXPECT_EQ(TableScript::QuoteName("s.x", "[n]"), QStringLiteral("[s.x].[[n]]]"));
}

}
