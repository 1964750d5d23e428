#include "sql/Schema/DatabaseSchema.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Sql::Schema;

namespace {

TEST(ServerInfo, names_the_product_by_engine_edition_then_major_version)
{
    struct Case {
        int EngineEdition;
        const char* Version;
        const char* Product;
    } const cases[] = {
        {5, "12.0.2000.8", "Azure SQL Database"},
        {6, "10.0.1", "Azure Synapse Analytics"},
        {8, "16.0.1", "Azure SQL Managed Instance"},
        {9, "15.0.1", "Azure SQL Edge"},
        {11, "99.1", "Azure Synapse Analytics"},
        {3, "16.0.4135.4", "SQL Server 2022"},
        {3, "12.0.6024.0", "SQL Server"},
        {3, "17.0.100.1", "SQL Server 2025"},
        {2, "15.0.2000.5", "SQL Server 2019"},
        {4, "14.0.1000.169", "SQL Server 2017"},
        {1, "13.0.5026.0", "SQL Server 2016"},
        {10, "16.0.1", "SQL Server 2022"},
        {7, "16", "SQL Server 2022"},
        {0, "", "SQL Server"},
        {3, "016.0", "SQL Server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.EngineEdition) + " " + c.Version);
        ServerInfo info;
        info.EngineEdition = c.EngineEdition;
        info.ProductVersion = QString::fromUtf8(c.Version);
        EXPECT_EQ(info.Product(), QString::fromUtf8(c.Product));
        EXPECT_EQ(info.IsAzureSqlDatabase(), c.EngineEdition == 5);
    }
}

TEST(IndexInfo, is_clustered_only_for_types_starting_with_upper_case_clustered)
{
    struct Case {
        const char* Type;
        bool Clustered;
    } const cases[] = {
        {"CLUSTERED", true},          {"CLUSTERED COLUMNSTORE", true}, {"NONCLUSTERED", false},
        {"NONCLUSTERED COLUMNSTORE", false}, {"NONCLUSTERED HASH", false}, {"XML", false},
        {"clustered", false},         {"CLUSTER", false},               {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        IndexInfo index;
        index.Type = QString::fromUtf8(c.Type);
        EXPECT_EQ(index.IsClustered(), c.Clustered);
    }
}

TEST(IndexInfo, splits_key_and_included_columns_keeping_their_order)
{
    IndexInfo index;
    index.Columns = {{"A", false, false}, {"C", false, true}, {"B", true, false}, {"D", false, true}};
    EXPECT_EQ(index.KeyColumns(), (QList<IndexColumn>{{"A", false, false}, {"B", true, false}}));
    EXPECT_EQ(index.IncludedColumns(), (QList<IndexColumn>{{"C", false, true}, {"D", false, true}}));
}

TEST(TableInfo, finds_the_primary_key_and_none_for_a_unique_constraint_only)
{
    TableInfo table;
    table.Schema = "a.b";
    table.Name = "c";
    IndexInfo unique;
    unique.Name = "UQ";
    unique.IsUniqueConstraint = true;
    unique.IsUnique = true;
    table.Indexes = {unique};
    EXPECT_EQ(table.FullName(), QStringLiteral("a.b.c"));
    EXPECT_FALSE(table.PrimaryKey().has_value());

    IndexInfo key;
    key.Name = "PK";
    key.IsPrimaryKey = true;
    table.Indexes.append(key);
    ASSERT_TRUE(table.PrimaryKey().has_value());
    EXPECT_EQ(table.PrimaryKey()->Name, QStringLiteral("PK"));
}

TEST(TableSpace, floors_index_and_unused_space_at_zero)
{
    const TableSpace space{10, 80, 64, 72};
    EXPECT_EQ(space.IndexKb(), 0);
    EXPECT_EQ(space.UnusedKb(), 16);
    const TableSpace other{1, 16, 24, 8};
    EXPECT_EQ(other.IndexKb(), 16);
    EXPECT_EQ(other.UnusedKb(), 0);
}

TEST(DependencyInfo, joins_the_referenced_parts_that_are_set)
{
    struct Case {
        std::optional<QString> Server, Database, Schema;
        const char* Name;
        const char* FullName;
        bool External;
    } const cases[] = {
        {std::nullopt, std::nullopt, QString("dbo"), "T", "dbo.T", false},
        {std::nullopt, QString("Other"), QString("dbo"), "T", "Other.dbo.T", true},
        {std::nullopt, std::nullopt, std::nullopt, "T", "T", false},
        {QString("Srv"), std::nullopt, std::nullopt, "T", "Srv.T", true},
        {std::nullopt, QString("Other"), QString(""), "T", "Other..T", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FullName);
        const DependencyInfo dependency{"dbo.V", c.Server, c.Database, c.Schema, QString::fromUtf8(c.Name), std::nullopt};
        EXPECT_EQ(dependency.ReferencedFullName(), QString::fromUtf8(c.FullName));
        EXPECT_EQ(dependency.IsExternal(), c.External);
    }
}

TEST(SchemaRecords, compute_kinds_and_full_names_by_plain_tests)
{
    RoutineInfo routine;
    routine.Schema = "dbo";
    routine.Name = "p]x";
    for (const auto& [kind, isProcedure] :
         {std::pair{"SQL_STORED_PROCEDURE", true}, {"CLR_STORED_PROCEDURE", true}, {"SQL_SCALAR_FUNCTION", false},
          {"sql_stored_procedure", false}}) {
        SCOPED_TRACE(kind);
        routine.Kind = QString::fromUtf8(kind);
        EXPECT_EQ(routine.IsProcedure(), isProcedure);
    }
    EXPECT_EQ(routine.FullName(), QStringLiteral("dbo.p]x"));

    PrincipalInfo principal;
    for (const auto& [type, isRole] :
         {std::pair{"DATABASE_ROLE", true}, {"APPLICATION_ROLE", true}, {"SQL_USER", false}, {"database_role", false}}) {
        SCOPED_TRACE(type);
        principal.Type = QString::fromUtf8(type);
        EXPECT_EQ(principal.IsRole(), isRole);
    }

    TriggerInfo trigger;
    trigger.Name = "audit";
    EXPECT_EQ(trigger.FullName(), QStringLiteral("audit"));
    trigger.Schema = "dbo";
    EXPECT_EQ(trigger.FullName(), QStringLiteral("dbo.audit"));

    ViewInfo view;
    EXPECT_TRUE(view.IsEncrypted());
    view.Definition = "SELECT 1";
    EXPECT_FALSE(view.IsEncrypted());

    const EdgeConnection connection{"g", "Person", "g", "City"};
    EXPECT_EQ(connection.FromFullName(), QStringLiteral("g.Person"));
    EXPECT_EQ(connection.ToFullName(), QStringLiteral("g.City"));
}

TEST(DatabaseSchema, sets_server_information_on_a_copy_equal_in_everything_else)
{
    DatabaseSchema schema;
    schema.Server = "srv";
    schema.Database = "Sales";
    schema.Synonyms = {SynonymInfo{"dbo", "S", "[dbo].[T]", std::nullopt}};
    ServerInfo info;
    info.Name = "srv";
    const DatabaseSchema copy = schema.WithServerInfo(info);
    EXPECT_FALSE(schema.ServerInfo.has_value());
    ASSERT_TRUE(copy.ServerInfo.has_value());
    EXPECT_EQ(copy.ServerInfo->Name, QStringLiteral("srv"));
    EXPECT_EQ(copy.WithServerInfo(std::nullopt), schema);
}

}
