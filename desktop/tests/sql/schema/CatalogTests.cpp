#include "sql/Schema/Detail/Catalog.h"

#include "foundation/InvalidOperationError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Schema::Detail;

namespace {

const QDateTime Made(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime Altered(QDate(2024, 4, 2), QTime(11, 30));

DatabaseRow Database()
{
    return DatabaseRow{"Sales", "Latin1_General_CI_AS", 160, "FULL", Made, QString("Standard"), std::nullopt,
                       {DatabaseOption{"Auto close", "OFF"}}};
}

ColumnRow TableColumn(const QString& name, const QString& type)
{
    ColumnRow row;
    row.Name = name;
    row.Type = type;
    row.BaseType = type;
    return row;
}

ModuleRow Module(const QString& name, const QString& kind)
{
    return ModuleRow{"dbo", name, kind, Made, Altered, QString("code of " + name), true, true, false, std::nullopt};
}

class CatalogBuild : public ::testing::Test {
protected:
    Catalog catalog;
};

TEST_F(CatalogBuild, refuses_to_build_without_the_database_row)
{
    catalog.AddFile(DatabaseFile{"Sales", "ROWS", QString("PRIMARY"), 8, std::nullopt, 8, false});
    catalog.AddTable(1, TableRow{"dbo", "T", TableKind::Table, Made, Altered, {}, false, "NON_TEMPORAL_TABLE", {}, {}});
    try {
        catalog.Build("srv");
        FAIL() << "no error";
    } catch (const Quillfen::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The catalog query did not return the database."));
    }
}

TEST_F(CatalogBuild, assembles_the_database_schemas_and_their_properties)
{
    catalog.SetDatabase(Database());
    catalog.AddFile(DatabaseFile{"Sales", "ROWS", QString("PRIMARY"), 7, std::nullopt, 64, false});
    catalog.AddSchema(SchemaRow{1, "dbo", "dbo"});
    catalog.AddSchema(SchemaRow{5, "sales", "alice"});
    catalog.AddExtendedProperty(0, 0, 0, "MS_Description", "The sales database");
    catalog.AddExtendedProperty(0, 0, 0, "Owner", "team");
    catalog.AddExtendedProperty(3, 5, 0, "MS_Description", "");
    catalog.AddExtendedProperty(3, 5, 0, "Owner", "finance");
    catalog.AddExtendedProperty(3, 5, 0, "microsoft_database_tools_support", "1");
    catalog.AddExtendedProperty(3, 5, 0, "ms_description", "not a description");

    const DatabaseSchema schema = catalog.Build("srv");
    EXPECT_EQ(schema.Server, QStringLiteral("srv"));
    EXPECT_EQ(schema.Database, QStringLiteral("Sales"));
    EXPECT_FALSE(schema.ServerInfo.has_value());
    const DatabaseProperties expected{"Latin1_General_CI_AS",
                                      160,
                                      "FULL",
                                      Made,
                                      QString("Standard"),
                                      std::nullopt,
                                      QString("The sales database"),
                                      {DatabaseFile{"Sales", "ROWS", QString("PRIMARY"), 7, std::nullopt, 64, false}},
                                      {ExtendedProperty{"Owner", "team"}},
                                      {DatabaseOption{"Auto close", "OFF"}}};
    EXPECT_EQ(schema.Properties, expected);
    ASSERT_EQ(schema.Schemas.size(), 2);
    EXPECT_EQ(schema.Schemas[0], (SchemaInfo{"dbo", "dbo", std::nullopt, {}}));
    EXPECT_EQ(schema.Schemas[1],
              (SchemaInfo{"sales", "alice", QString(""),
                          {ExtendedProperty{"Owner", "finance"}, ExtendedProperty{"ms_description", "not a description"}}}));
    EXPECT_TRUE(schema.Tables.isEmpty());
    EXPECT_TRUE(schema.Views.isEmpty());
    EXPECT_TRUE(schema.Principals.isEmpty());
}

TEST_F(CatalogBuild, puts_columns_indexes_keys_checks_edges_and_space_into_their_tables)
{
    catalog.SetDatabase(Database());
    TableRow orders{"dbo", "Orders", TableKind::Table, Made, Altered, QString("PRIMARY"), false, "NON_TEMPORAL_TABLE", {}, {}};
    TableRow likes{"g", "Likes", TableKind::Edge, Made, Altered, {}, false, "NON_TEMPORAL_TABLE", {}, {}};
    TableRow external{"ext", "Remote", TableKind::External, Made, Altered, {}, false, "NON_TEMPORAL_TABLE", {},
                      ExternalTableInfo{"Lake", QString("/x"), {}, {}, {}}};
    catalog.AddTable(10, orders);
    catalog.AddTable(20, likes);
    catalog.AddTable(30, external);

    ColumnRow id = TableColumn("Id", "int");
    id.IsIdentity = true;
    id.IdentitySeed = "1";
    id.IdentityIncrement = "1";
    ColumnRow phone = TableColumn("Phone", "dbo.Phone");
    phone.BaseType = "nvarchar(20)";
    ColumnRow total = TableColumn("Total", "int");
    total.BaseType.reset();
    total.Computed = "([Id]*(2))";
    total.IsPersisted = true;
    ColumnRow secret = TableColumn("Secret", "varbinary(64)");
    secret.EncryptionKey = "CEK1";
    secret.EncryptionType = "RANDOMIZED";
    secret.MaskingFunction = "default()";
    secret.GeneratedAlways = "AS_ROW_START";
    catalog.AddColumn(10, 1, id);
    catalog.AddColumn(10, 2, phone);
    catalog.AddColumn(10, 3, total);
    catalog.AddColumn(10, 4, secret);
    catalog.AddExtendedProperty(1, 10, 2, "MS_Description", "Contact number");
    catalog.AddExtendedProperty(1, 10, 2, "Format", "E.164");
    catalog.AddExtendedProperty(1, 10, 0, "MS_Description", "Orders");

    catalog.AddIndex(10, 1, IndexRow{"PK_Orders", "CLUSTERED", true, true, false, false, {}});
    catalog.AddIndex(10, 2, IndexRow{"IX_Phone", "NONCLUSTERED", false, false, false, true, QString("([Phone] IS NOT NULL)")});
    catalog.AddIndexColumn(10, 1, IndexColumn{"Id", false, false});
    catalog.AddIndexColumn(10, 2, IndexColumn{"Phone", true, false});
    catalog.AddIndexColumn(10, 2, IndexColumn{"Total", false, true});
    catalog.AddIndexColumn(20, 1, IndexColumn{"$from_id", false, false});

    catalog.AddForeignKey(500, 10, ForeignKeyRow{"FK_Orders_Customers", "dbo", "Customers", "CASCADE", "NO_ACTION", true, true});
    catalog.AddForeignKeyColumn(500, "A", "X");
    catalog.AddForeignKeyColumn(500, "B", "Y");
    catalog.AddCheckConstraint(10, CheckConstraintInfo{"CK_Total", "Total", "([Total]>(0))", false});

    catalog.AddEdgeConnection(20, 600, EdgeConstraintRow{"EC_Likes", "CASCADE", true}, EdgeConnection{"g", "P", "g", "C"});
    catalog.AddEdgeConnection(20, 600, EdgeConstraintRow{"ignored", "NO_ACTION", false}, EdgeConnection{"g", "P", "g", "P"});
    catalog.AddEdgeConnection(20, 600, EdgeConstraintRow{"ignored", "NO_ACTION", false}, EdgeConnection{"g", "C", "g", "C"});

    catalog.SetSpace(10, TableSpace{5, 24, 16, 8});
    catalog.SetSpace(20, TableSpace{1, 8, 8, 8});
    catalog.SetSpace(20, TableSpace{2, 16, 16, 8});

    const DatabaseSchema schema = catalog.Build("srv");
    ASSERT_EQ(schema.Tables.size(), 3);
    const TableInfo& t = schema.Tables[0];
    EXPECT_EQ(t.FullName(), QStringLiteral("dbo.Orders"));
    EXPECT_EQ(t.Description, QString("Orders"));
    EXPECT_EQ(t.FileGroup, QString("PRIMARY"));
    ASSERT_EQ(t.Columns.size(), 4);
    EXPECT_EQ(t.Columns[0].IdentitySeed, QString("1"));
    EXPECT_EQ(t.Columns[0].BaseType, QString("int"));
    EXPECT_EQ(t.Columns[1].Type, QStringLiteral("dbo.Phone"));
    EXPECT_EQ(t.Columns[1].BaseType, QString("nvarchar(20)"));
    EXPECT_EQ(t.Columns[1].Description, QString("Contact number"));
    EXPECT_EQ(t.Columns[1].ExtendedProperties, (QList<ExtendedProperty>{{"Format", "E.164"}}));
    EXPECT_EQ(t.Columns[2].BaseType, QString("int"));
    EXPECT_EQ(t.Columns[2].Computed, QString("([Id]*(2))"));
    EXPECT_TRUE(t.Columns[2].IsPersisted);
    EXPECT_EQ(t.Columns[3].Encryption, (ColumnEncryption{"CEK1", "RANDOMIZED", ""}));
    EXPECT_EQ(t.Columns[3].MaskingFunction, QString("default()"));
    EXPECT_EQ(t.Columns[3].GeneratedAlways, QString("AS_ROW_START"));
    EXPECT_FALSE(t.Columns[0].Encryption.has_value());

    ASSERT_EQ(t.Indexes.size(), 2);
    EXPECT_EQ(t.PrimaryKey()->Name, QStringLiteral("PK_Orders"));
    EXPECT_EQ(t.Indexes[0].Columns, (QList<IndexColumn>{{"Id", false, false}}));
    EXPECT_EQ(t.Indexes[1], (IndexInfo{"IX_Phone", "NONCLUSTERED", false, false, false, true,
                                       QString("([Phone] IS NOT NULL)"), {{"Phone", true, false}, {"Total", false, true}}}));
    ASSERT_EQ(t.ForeignKeys.size(), 1);
    EXPECT_EQ(t.ForeignKeys[0], (ForeignKeyInfo{"FK_Orders_Customers", {"A", "B"}, "dbo", "Customers", {"X", "Y"},
                                                "CASCADE", "NO_ACTION", true, true}));
    EXPECT_EQ(t.CheckConstraints, (QList<CheckConstraintInfo>{{"CK_Total", "Total", "([Total]>(0))", false}}));
    EXPECT_TRUE(t.EdgeConstraints.isEmpty());
    EXPECT_EQ(t.Space, (TableSpace{5, 24, 16, 8}));

    const TableInfo& edge = schema.Tables[1];
    EXPECT_EQ(edge.Kind, TableKind::Edge);
    EXPECT_TRUE(edge.Indexes.isEmpty());
    ASSERT_EQ(edge.EdgeConstraints.size(), 1);
    EXPECT_EQ(edge.EdgeConstraints[0],
              (EdgeConstraintInfo{"EC_Likes", {{"g", "P", "g", "C"}, {"g", "P", "g", "P"}, {"g", "C", "g", "C"}}, "CASCADE", true}));
    EXPECT_EQ(edge.Space, (TableSpace{2, 16, 16, 8}));

    const TableInfo& remote = schema.Tables[2];
    EXPECT_EQ(remote.External, (ExternalTableInfo{"Lake", QString("/x"), {}, {}, {}}));
    EXPECT_FALSE(remote.Space.has_value());
    EXPECT_TRUE(remote.Columns.isEmpty());
}

TEST_F(CatalogBuild, splits_modules_into_views_and_routines_with_their_parameters_and_columns)
{
    catalog.SetDatabase(Database());
    catalog.AddModule(1, Module("V", "VIEW"));
    catalog.AddModule(2, Module("F", "SQL_SCALAR_FUNCTION"));
    catalog.AddModule(3, Module("P", "SQL_STORED_PROCEDURE"));
    catalog.AddModule(4, Module("W", "view"));
    catalog.AddModule(5, Module("TVF", "SQL_INLINE_TABLE_VALUED_FUNCTION"));
    ColumnRow viewColumn = TableColumn("A", "int");
    viewColumn.IdentitySeed = "9";
    viewColumn.Default = "(1)";
    viewColumn.IsSparse = true;
    viewColumn.Collation = "X";
    catalog.AddModuleColumn(1, 1, viewColumn);
    catalog.AddModuleColumn(5, 1, TableColumn("R", "bit"));
    catalog.AddExtendedProperty(1, 1, 1, "MS_Description", "column A");
    catalog.AddParameter(2, 0, ParameterRow{"", "int", true, false});
    catalog.AddParameter(2, 1, ParameterRow{"@a", "int", false, false});
    catalog.AddParameter(2, 2, ParameterRow{"@b", "dbo.Lines", false, true});
    catalog.AddParameter(3, 1, ParameterRow{"@out", "nvarchar(10)", true, false});
    catalog.AddExtendedProperty(2, 2, 2, "MS_Description", "the lines");
    catalog.AddExtendedProperty(1, 3, 0, "Owner", "ops");

    const DatabaseSchema schema = catalog.Build("srv");
    ASSERT_EQ(schema.Views.size(), 1);
    const ViewInfo& view = schema.Views[0];
    EXPECT_EQ(view.Definition, QString("code of V"));
    ASSERT_EQ(view.Columns.size(), 1);
    ColumnInfo expectedColumn;
    expectedColumn.Name = "A";
    expectedColumn.Type = "int";
    expectedColumn.Collation = "X";
    expectedColumn.Description = "column A";
    EXPECT_EQ(view.Columns[0], expectedColumn);

    ASSERT_EQ(schema.Routines.size(), 4);
    const RoutineInfo& function = schema.Routines[0];
    EXPECT_EQ(function.Name, QStringLiteral("F"));
    EXPECT_EQ(function.ReturnType, QString("int"));
    EXPECT_EQ(function.Parameters,
              (QList<ParameterInfo>{{"@a", "int", false, false, std::nullopt}, {"@b", "dbo.Lines", false, true, QString("the lines")}}));
    const RoutineInfo& procedure = schema.Routines[1];
    EXPECT_TRUE(procedure.IsProcedure());
    EXPECT_FALSE(procedure.ReturnType.has_value());
    EXPECT_EQ(procedure.ExtendedProperties, (QList<ExtendedProperty>{{"Owner", "ops"}}));
    EXPECT_EQ(schema.Routines[2].Name, QStringLiteral("W"));
    EXPECT_EQ(schema.Routines[3].Columns.size(), 1);
}

TEST_F(CatalogBuild, builds_triggers_types_sequences_synonyms_and_principals)
{
    catalog.SetDatabase(Database());
    catalog.AddTrigger(7, TriggerRow{{}, "audit", {}, false, false, Made, Altered, QString("CREATE TRIGGER audit"), {}});
    catalog.AddTrigger(8, TriggerRow{QString("dbo"), "trg", QString("dbo.T"), true, true, Made, Altered, {}, QString("DELETE,INSERT")});
    catalog.AddExtendedProperty(1, 8, 0, "MS_Description", "keeps history");
    catalog.AddUserType(257, UserTypeRow{"dbo", "Phone", false, QString("nvarchar(20)"), true, {}});
    catalog.AddUserType(258, UserTypeRow{"dbo", "Lines", true, {}, false, 900});
    catalog.AddUserType(259, UserTypeRow{"dbo", "Point", false, {}, true, {}});
    catalog.AddModuleColumn(900, 1, TableColumn("Id", "int"));
    catalog.AddExtendedProperty(6, 258, 0, "MS_Description", "order lines");
    catalog.AddSequence(40, SequenceRow{"dbo", "S", "bigint", "1", "1", "1", "100", false, QString("NO CACHE")});
    catalog.AddSynonym(41, SynonymRow{"dbo", "Syn", "[Other].[dbo].[T]"});
    catalog.AddExtendedProperty(1, 41, 0, "MS_Description", "remote");
    catalog.AddPrincipal(1, PrincipalRow{"dbo", "SQL_USER", QString("dbo"), QString("INSTANCE"), Made, QString("sa")});
    catalog.AddPrincipal(5, PrincipalRow{"alice", "SQL_USER", QString("dbo"), {}, Made, {}});
    catalog.AddPrincipal(6, PrincipalRow{"bob", "SQL_USER", {}, {}, Made, {}});
    catalog.AddPrincipal(7, PrincipalRow{"db_app", "DATABASE_ROLE", {}, {}, Made, {}});
    catalog.AddRoleMembership("db_app", "alice");
    catalog.AddRoleMembership("db_app", "bob");
    catalog.AddRoleMembership("db_owner", "alice");
    catalog.AddRoleMembership("db_owner", "Alice");
    catalog.AddExtendedProperty(4, 7, 0, "MS_Description", "application role");
    catalog.AddPermission(PermissionInfo{"alice", "SELECT", "GRANT", "OBJECT_OR_COLUMN", QString("dbo.T"), QString("A")});
    catalog.AddPermission(PermissionInfo{"bob", "EXECUTE", "DENY", "SCHEMA", QString("dbo"), {}});

    const DatabaseSchema schema = catalog.Build("srv");
    ASSERT_EQ(schema.Triggers.size(), 2);
    EXPECT_EQ(schema.Triggers[0].FullName(), QStringLiteral("audit"));
    EXPECT_TRUE(schema.Triggers[0].Events.isEmpty());
    EXPECT_EQ(schema.Triggers[1].Events, (QStringList{"DELETE", "INSERT"}));
    EXPECT_EQ(schema.Triggers[1].Description, QString("keeps history"));
    EXPECT_TRUE(schema.Triggers[1].IsInsteadOf);

    ASSERT_EQ(schema.UserTypes.size(), 3);
    EXPECT_EQ(schema.UserTypes[0].BaseType, QString("nvarchar(20)"));
    EXPECT_TRUE(schema.UserTypes[0].Columns.isEmpty());
    EXPECT_EQ(schema.UserTypes[1].Columns.size(), 1);
    EXPECT_EQ(schema.UserTypes[1].Description, QString("order lines"));
    EXPECT_FALSE(schema.UserTypes[2].BaseType.has_value());
    EXPECT_FALSE(schema.UserTypes[2].IsTableType);

    EXPECT_EQ(schema.Sequences, (QList<SequenceInfo>{{"dbo", "S", "bigint", "1", "1", "1", "100", false, QString("NO CACHE"), {}}}));
    EXPECT_EQ(schema.Synonyms, (QList<SynonymInfo>{{"dbo", "Syn", "[Other].[dbo].[T]", QString("remote")}}));

    ASSERT_EQ(schema.Principals.size(), 4);
    EXPECT_EQ(schema.Principals[0].Login, QString("sa"));
    EXPECT_EQ(schema.Principals[1].MemberOf, (QStringList{"db_app", "db_owner"}));
    EXPECT_TRUE(schema.Principals[1].Members.isEmpty());
    EXPECT_EQ(schema.Principals[2].MemberOf, (QStringList{"db_app"}));
    EXPECT_EQ(schema.Principals[3].Members, (QStringList{"alice", "bob"}));
    EXPECT_EQ(schema.Principals[3].Description, QString("application role"));
    EXPECT_TRUE(schema.Principals[3].IsRole());
    EXPECT_EQ(schema.Permissions.size(), 2);
    EXPECT_EQ(schema.Permissions[1].Target, QString("dbo"));
}

TEST_F(CatalogBuild, keeps_only_dependencies_of_listed_objects_compared_exactly)
{
    catalog.SetDatabase(Database());
    catalog.AddTable(1, TableRow{"dbo", "Orders", TableKind::Table, Made, Altered, {}, false, "NON_TEMPORAL_TABLE", {}, {}});
    catalog.AddModule(2, Module("V", "VIEW"));
    catalog.AddModule(3, Module("P", "SQL_STORED_PROCEDURE"));
    catalog.AddTrigger(4, TriggerRow{QString("dbo"), "trg", QString("dbo.Orders"), false, false, Made, Altered, {}, {}});
    catalog.AddTrigger(5, TriggerRow{{}, "ddl", {}, false, false, Made, Altered, {}, {}});
    const auto dependency = [](const QString& from) {
        return DependencyInfo{from, {}, {}, QString("dbo"), "Customers", QString("USER_TABLE")};
    };
    for (const char* from : {"dbo.Orders", "dbo.CK_Orders", "dbo.V", "DBO.V", "dbo.P", "dbo.trg", "ddl", "dbo.ddl"})
        catalog.AddDependency(dependency(QString::fromUtf8(from)));

    const DatabaseSchema schema = catalog.Build("srv");
    QStringList kept;
    for (const DependencyInfo& d : schema.Dependencies)
        kept.append(d.Referencing);
    EXPECT_EQ(kept, (QStringList{"dbo.Orders", "dbo.V", "dbo.P", "dbo.trg", "ddl"}));
}

}
