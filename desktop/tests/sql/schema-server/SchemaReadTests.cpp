#include "SchemaServerFixture.h"

#include "support/QtPrinters.h"

#include <QStringList>

using namespace Quillfen;
using namespace Quillfen::Sql;
using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Testing;

namespace {

// Compact, readable renderings of the records, so that a failure shows what differs.
QString Opt(const std::optional<QString>& text) { return text ? *text : QStringLiteral("-"); }
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString Stamp(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QString Properties(const QList<ExtendedProperty>& properties)
{
    QStringList parts;
    for (const ExtendedProperty& p : properties)
        parts.append(p.Name + u'=' + p.Value);
    return QLatin1Char('{') + parts.join(u',') + QLatin1Char('}');
}

QString Describe(const ColumnInfo& c)
{
    QString text = c.Name + u' ' + c.Type + QStringLiteral(" null=") + Flag(c.Nullable);
    if (c.IsIdentity)
        text += QStringLiteral(" identity(") + Opt(c.IdentitySeed) + u',' + Opt(c.IdentityIncrement) + u')';
    if (c.Computed)
        text += QStringLiteral(" as ") + *c.Computed + (c.IsPersisted ? QStringLiteral(" persisted") : QString());
    if (c.DefaultName || c.Default)
        text += QStringLiteral(" default ") + Opt(c.DefaultName) + u' ' + Opt(c.Default);
    if (c.Collation)
        text += QStringLiteral(" collate ") + *c.Collation;
    if (c.IsRowGuid)
        text += QStringLiteral(" rowguid");
    if (c.IsSparse)
        text += QStringLiteral(" sparse");
    if (c.MaskingFunction)
        text += QStringLiteral(" mask ") + *c.MaskingFunction;
    if (c.Encryption)
        text += QStringLiteral(" encrypted ") + c.Encryption->KeyName + u' ' + c.Encryption->Type + u' ' + c.Encryption->Algorithm;
    if (c.BaseType && *c.BaseType != c.Type)
        text += QStringLiteral(" base ") + Opt(c.BaseType);
    if (c.GeneratedAlways)
        text += QStringLiteral(" generated ") + *c.GeneratedAlways;
    if (c.Description)
        text += QStringLiteral(" desc ") + *c.Description;
    if (!c.ExtendedProperties.isEmpty())
        text += u' ' + Properties(c.ExtendedProperties);
    return text;
}

QStringList Describe(const QList<ColumnInfo>& columns)
{
    QStringList lines;
    for (const ColumnInfo& c : columns)
        lines.append(Describe(c));
    return lines;
}

QString Describe(const IndexInfo& index)
{
    QStringList columns;
    for (const IndexColumn& c : index.Columns)
        columns.append(c.Name + (c.IsDescending ? QStringLiteral(" desc") : QString())
                       + (c.IsIncluded ? QStringLiteral(" included") : QString()));
    return index.Name + u' ' + index.Type + QStringLiteral(" unique=") + Flag(index.IsUnique) + QStringLiteral(" pk=")
           + Flag(index.IsPrimaryKey) + QStringLiteral(" uq=") + Flag(index.IsUniqueConstraint) + QStringLiteral(" off=")
           + Flag(index.IsDisabled) + QStringLiteral(" where ") + Opt(index.Filter) + QStringLiteral(" (")
           + columns.join(QStringLiteral(", ")) + u')';
}

QString Describe(const TableInfo& t)
{
    QString text = t.FullName() + QStringLiteral(" kind=") + QString::number(int(t.Kind)) + QStringLiteral(" fg=")
                   + Opt(t.FileGroup) + QStringLiteral(" memory=") + Flag(t.IsMemoryOptimized) + u' ' + t.TemporalType
                   + QStringLiteral(" history=") + Opt(t.HistoryTable);
    if (t.External)
        text += QStringLiteral(" external ") + t.External->DataSource + u' ' + Opt(t.External->Location) + u' '
                + Opt(t.External->FileFormat) + u' ' + Opt(t.External->RemoteSchema) + u' ' + Opt(t.External->RemoteObject);
    if (t.Space)
        text += QStringLiteral(" space %1/%2/%3/%4").arg(t.Space->Rows).arg(t.Space->ReservedKb).arg(t.Space->UsedKb).arg(t.Space->DataKb);
    else
        text += QStringLiteral(" no-space");
    if (t.Description)
        text += QStringLiteral(" desc ") + *t.Description;
    return text;
}

class SchemaRead : public SchemaServerFixture {
protected:
    DatabaseSchema Read() { return Sql().ReadSchema(Warehouse(), {}); }

    static const TableInfo& Table(const DatabaseSchema& schema, const QString& fullName)
    {
        for (const TableInfo& table : schema.Tables)
            if (table.FullName() == fullName)
                return table;
        throw std::runtime_error("no such table");
    }
};

}

TEST_F(SchemaRead, reads_the_database_its_files_options_and_schemas)
{
    const DatabaseSchema schema = Read();
    EXPECT_EQ(schema.Server, Warehouse().Server());
    EXPECT_EQ(schema.Database, QStringLiteral("Warehouse"));

    const DatabaseProperties& p = schema.Properties;
    EXPECT_EQ(p.Collation, QStringLiteral("Latin1_General_100_CI_AS_SC_UTF8"));
    EXPECT_EQ(p.CompatibilityLevel, 150);
    EXPECT_EQ(p.RecoveryModel, QStringLiteral("SIMPLE"));
    EXPECT_EQ(Stamp(p.Created), QStringLiteral("2023-05-06T07:08:09.123"));
    EXPECT_EQ(p.Edition, std::nullopt);
    EXPECT_EQ(p.Description, std::optional<QString>(QStringLiteral("Warehouse of the test fixture")));
    EXPECT_EQ(Properties(p.ExtendedProperties), QStringLiteral("{Owner=Data team}"));
    EXPECT_EQ(p.Files, (QList<DatabaseFile>{
                           {QStringLiteral("Warehouse"), QStringLiteral("ROWS"), QStringLiteral("PRIMARY"), 8, std::nullopt, 64, false},
                           {QStringLiteral("Warehouse_log"), QStringLiteral("LOG"), std::nullopt, 2, 2097152, 10, true},
                           {QStringLiteral("Warehouse_mod"), QStringLiteral("FILESTREAM"), QStringLiteral("MemoryData"), 0, std::nullopt, 0, false},
                       }));
    QHash<QString, QString> options;
    for (const DatabaseOption& option : p.Options)
        options.insert(option.Name, option.Value);
    EXPECT_EQ(p.Options.size(), 27);
    const std::pair<const char*, const char*> expected[] = {
        {"Auto close", "OFF"},         {"Read committed snapshot", "ON"},          {"Snapshot isolation", "ON"},
        {"Page verify", "CHECKSUM"},   {"User access", "MULTI_USER"},              {"Query Store", "ON"},
        {"Service Broker", "ON"},      {"Target recovery time (seconds)", "60"},   {"Delayed durability", "DISABLED"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(options.value(QString::fromUtf8(name)), QString::fromUtf8(value)) << name;

    QStringList schemas;
    for (const SchemaInfo& s : schema.Schemas)
        schemas.append(s.Name + u' ' + s.Owner + u' ' + Opt(s.Description) + u' ' + Properties(s.ExtendedProperties));
    EXPECT_EQ(schemas, (QStringList{QStringLiteral("dbo dbo - {}"), QStringLiteral("graph dbo - {}"),
                                    QStringLiteral("sales alice Sales objects {}")}));
}

TEST_F(SchemaRead, reads_tables_of_every_kind_with_their_space)
{
    const DatabaseSchema schema = Read();
    QStringList tables;
    for (const TableInfo& t : schema.Tables)
        tables.append(Describe(t));
    EXPECT_EQ(tables, (QStringList{
        QStringLiteral("dbo.Customers kind=0 fg=PRIMARY memory=0 SYSTEM_VERSIONED_TEMPORAL_TABLE history=dbo.CustomersHistory space 1200/512/320/192 desc Customers of the shop"),
        QStringLiteral("dbo.CustomersHistory kind=0 fg=PRIMARY memory=0 HISTORY_TABLE history=- space 300/128/64/64"),
        QStringLiteral("dbo.RemoteSales kind=3 fg=- memory=0 NON_TEMPORAL_TABLE history=- external LakeSource /sales/2023/ ParquetFormat - - no-space"),
        QStringLiteral("dbo.SessionCache kind=0 fg=- memory=1 NON_TEMPORAL_TABLE history=- space 0/0/0/0"),
        QStringLiteral("graph.City kind=1 fg=PRIMARY memory=0 NON_TEMPORAL_TABLE history=- space 3/72/72/8"),
        QStringLiteral("graph.Knows kind=2 fg=PRIMARY memory=0 NON_TEMPORAL_TABLE history=- space 20/72/72/8"),
        QStringLiteral("graph.Person kind=1 fg=PRIMARY memory=0 NON_TEMPORAL_TABLE history=- space 10/72/72/8"),
        QStringLiteral("sales.Orders kind=0 fg=PRIMARY memory=0 NON_TEMPORAL_TABLE history=- space 5000/2048/1600/1200"),
    }));
}

TEST_F(SchemaRead, reads_identity_computed_masked_encrypted_and_generated_columns)
{
    const DatabaseSchema schema = Read();
    const QString utf8 = QStringLiteral(" collate Latin1_General_100_CI_AS_SC_UTF8");
    EXPECT_EQ(Describe(Table(schema, QStringLiteral("dbo.Customers")).Columns), (QStringList{
        QStringLiteral("CustomerId int null=0 identity(1,1)"),
        QStringLiteral("Email nvarchar(100) null=1") + utf8 + QStringLiteral(" mask email() desc Contact address {Sensitivity=Confidential}"),
        QStringLiteral("TaxNumber nvarchar(11) null=1 collate Latin1_General_BIN2 encrypted CEK_Auto1 DETERMINISTIC AEAD_AES_256_CBC_HMAC_SHA_256"),
        QStringLiteral("Phone dbo.Phone null=1") + utf8 + QStringLiteral(" mask partial(2, \"XXXX\", 0) base nvarchar(20)"),
        QStringLiteral("DisplayName nvarchar(200) null=1 as (upper([Email])) persisted") + utf8,
        QStringLiteral("CreatedAt datetime2(7) null=0 default DF_Customers_CreatedAt (sysutcdatetime())"),
        QStringLiteral("ValidFrom datetime2(7) null=0 generated AS_ROW_START"),
        QStringLiteral("ValidTo datetime2(7) null=0 generated AS_ROW_END"),
        QStringLiteral("RowId uniqueidentifier null=0 default DF_Customers_RowId (newid()) rowguid"),
        QStringLiteral("Notes nvarchar(max) null=1") + utf8 + QStringLiteral(" sparse"),
    }));
    EXPECT_EQ(Describe(Table(schema, QStringLiteral("sales.Orders")).Columns), (QStringList{
        QStringLiteral("OrderId int null=0 identity(1000,10)"),
        QStringLiteral("CustomerId int null=0"),
        QStringLiteral("Total decimal(18,2) null=0 default DF_Orders_Total ((0))"),
        QStringLiteral("Location geography null=1"),
        QStringLiteral("Position dbo.Point null=1"),
        QStringLiteral("Details xml null=1"),
    }));
}

TEST_F(SchemaRead, reads_indexes_keys_checks_and_edge_constraints)
{
    const DatabaseSchema schema = Read();
    struct Case {
        const char* Table;
        QStringList Indexes;
    };
    const Case cases[] = {
        {"dbo.Customers", {
            QStringLiteral("PK_Customers CLUSTERED unique=1 pk=1 uq=0 off=0 where - (CustomerId)"),
            QStringLiteral("IX_Customers_Email NONCLUSTERED unique=1 pk=0 uq=0 off=0 where ([Email] IS NOT NULL) (Email, DisplayName included)"),
            QStringLiteral("UQ_Customers_RowId NONCLUSTERED unique=1 pk=0 uq=1 off=0 where - (RowId)")}},
        {"dbo.CustomersHistory", {
            QStringLiteral("CCI_CustomersHistory CLUSTERED COLUMNSTORE unique=0 pk=0 uq=0 off=0 where - (CustomerId, ValidFrom, ValidTo)")}},
        {"dbo.SessionCache", {QStringLiteral("PK_SessionCache NONCLUSTERED HASH unique=1 pk=1 uq=0 off=0 where - (SessionId)")}},
        {"graph.Knows", {QStringLiteral("IX_Knows_Ends NONCLUSTERED unique=0 pk=0 uq=0 off=0 where - ($from_id, $to_id)")}},
        {"graph.Person", {QStringLiteral("IX_Person_Node NONCLUSTERED unique=0 pk=0 uq=0 off=0 where - ($node_id)")}},
        {"sales.Orders", {
            QStringLiteral("PK_Orders CLUSTERED unique=1 pk=1 uq=0 off=0 where - (OrderId)"),
            QStringLiteral("IX_Orders_Customer NONCLUSTERED unique=0 pk=0 uq=0 off=1 where - (CustomerId, Total desc)"),
            QStringLiteral("NCCI_Orders NONCLUSTERED COLUMNSTORE unique=0 pk=0 uq=0 off=0 where - (CustomerId, Total)"),
            QStringLiteral("PXML_Orders_Details XML unique=0 pk=0 uq=0 off=0 where - (Details)"),
            QStringLiteral("SIX_Orders_Location SPATIAL unique=0 pk=0 uq=0 off=0 where - (Location)")}},
        {"dbo.RemoteSales", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Table);
        QStringList indexes;
        for (const IndexInfo& index : Table(schema, QString::fromUtf8(c.Table)).Indexes)
            indexes.append(Describe(index));
        EXPECT_EQ(indexes, c.Indexes);
    }

    const TableInfo& orders = Table(schema, QStringLiteral("sales.Orders"));
    EXPECT_EQ(orders.ForeignKeys, (QList<ForeignKeyInfo>{
        {QStringLiteral("FK_Orders_Customers"), {QStringLiteral("CustomerId")}, QStringLiteral("dbo"), QStringLiteral("Customers"),
         {QStringLiteral("CustomerId")}, QStringLiteral("CASCADE"), QStringLiteral("NO_ACTION"), false, false},
        {QStringLiteral("FK_Orders_Person"), {QStringLiteral("CustomerId")}, QStringLiteral("graph"), QStringLiteral("Person"),
         {QStringLiteral("PersonId")}, QStringLiteral("SET_NULL"), QStringLiteral("NO_ACTION"), true, true},
    }));
    EXPECT_EQ(orders.CheckConstraints, (QList<CheckConstraintInfo>{
        {QStringLiteral("CK_Orders_Table"), std::nullopt, QStringLiteral("([OrderId]>(0))"), true},
        {QStringLiteral("CK_Orders_Total"), QStringLiteral("Total"), QStringLiteral("([Total]>=(0))"), false},
    }));
    EXPECT_EQ(Table(schema, QStringLiteral("graph.Knows")).EdgeConstraints, (QList<EdgeConstraintInfo>{
        {QStringLiteral("EC_Knows"),
         {{QStringLiteral("graph"), QStringLiteral("Person"), QStringLiteral("graph"), QStringLiteral("Person")},
          {QStringLiteral("graph"), QStringLiteral("Person"), QStringLiteral("graph"), QStringLiteral("City")}},
         QStringLiteral("NO_ACTION"), false},
    }));
}

TEST_F(SchemaRead, reads_views_routines_parameters_and_triggers)
{
    const DatabaseSchema schema = Read();
    ASSERT_EQ(schema.Views.size(), 1);
    const ViewInfo& view = schema.Views.first();
    EXPECT_EQ(view.FullName(), QStringLiteral("dbo.ActiveCustomers"));
    EXPECT_TRUE(view.IsSchemaBound);
    EXPECT_EQ(Describe(view.Columns), (QStringList{QStringLiteral("CustomerId int null=0"),
                                                  QStringLiteral("Email nvarchar(100) null=1 collate Latin1_General_100_CI_AS_SC_UTF8")}));

    QStringList routines;
    for (const RoutineInfo& r : schema.Routines) {
        QStringList parameters;
        for (const ParameterInfo& p : r.Parameters)
            parameters.append(p.Name + u' ' + p.Type + (p.IsOutput ? QStringLiteral(" out") : QString())
                              + (p.IsReadOnly ? QStringLiteral(" readonly") : QString())
                              + (p.Description ? QStringLiteral(" desc ") + *p.Description : QString()));
        routines.append(r.FullName() + u' ' + r.Kind + QStringLiteral(" returns ") + Opt(r.ReturnType) + QStringLiteral(" as ")
                        + Opt(r.ExecuteAs) + (r.Definition ? QStringLiteral(" code") : QStringLiteral(" no-code")) + QStringLiteral(" (")
                        + parameters.join(QStringLiteral(", ")) + QStringLiteral(") [") + Describe(r.Columns).join(QStringLiteral("; ")) + u']');
    }
    EXPECT_EQ(routines, (QStringList{
        QStringLiteral("dbo.CustomerCount SQL_SCALAR_FUNCTION returns int as - code (@minId int) []"),
        QStringLiteral("dbo.Secret SQL_STORED_PROCEDURE returns - as - no-code () []"),
        QStringLiteral("sales.AddOrder SQL_STORED_PROCEDURE returns - as OWNER code (@customerId int desc The customer who orders, "
                       "@lines dbo.OrderLines readonly, @orderId int out) []"),
        QStringLiteral("sales.OrdersOf SQL_INLINE_TABLE_VALUED_FUNCTION returns - as - code (@customerId int) "
                       "[OrderId int null=0; Total decimal(18,2) null=0]"),
    }));

    QStringList triggers;
    for (const TriggerInfo& t : schema.Triggers)
        triggers.append(t.FullName() + QStringLiteral(" on ") + Opt(t.Parent) + QStringLiteral(" events ") + t.Events.join(u'|')
                        + QStringLiteral(" off=") + Flag(t.IsDisabled));
    EXPECT_EQ(triggers, (QStringList{QStringLiteral("ddlAudit on - events CREATE_TABLE|DROP_TABLE off=0"),
                                     QStringLiteral("sales.trgOrders_Insert on sales.Orders events INSERT|UPDATE off=1")}));
}

TEST_F(SchemaRead, reads_user_types_sequences_and_synonyms)
{
    const DatabaseSchema schema = Read();
    QStringList types;
    for (const UserTypeInfo& t : schema.UserTypes)
        types.append(t.FullName() + QStringLiteral(" table=") + Flag(t.IsTableType) + QStringLiteral(" base ") + Opt(t.BaseType)
                     + QStringLiteral(" null=") + Flag(t.Nullable) + QStringLiteral(" desc ") + Opt(t.Description) + QStringLiteral(" [")
                     + Describe(t.Columns).join(QStringLiteral("; ")) + u']');
    EXPECT_EQ(types, (QStringList{
        QStringLiteral("dbo.OrderLines table=1 base - null=0 desc - [LineId int null=0 identity(-,-); "
                       "Sku nvarchar(40) null=0 collate Latin1_General_100_CI_AS_SC_UTF8]"),
        QStringLiteral("dbo.Phone table=0 base nvarchar(20) null=1 desc A phone number []"),
        // Implemented in an assembly: no system base type.
        QStringLiteral("dbo.Point table=0 base - null=1 desc - []"),
    }));

    EXPECT_EQ(schema.Sequences, (QList<SequenceInfo>{
        {QStringLiteral("dbo"), QStringLiteral("OrderNumbers"), QStringLiteral("bigint"), QStringLiteral("1000"), QStringLiteral("1"),
         QStringLiteral("1"), QStringLiteral("9223372036854775807"), false, QStringLiteral("50"), QStringLiteral("Order numbers")},
        {QStringLiteral("sales"), QStringLiteral("TicketNumbers"), QStringLiteral("int"), QStringLiteral("1"), QStringLiteral("5"),
         QStringLiteral("1"), QStringLiteral("1000"), true, QStringLiteral("NO CACHE"), std::nullopt},
    }));
    EXPECT_EQ(schema.Synonyms, (QList<SynonymInfo>{
        {QStringLiteral("dbo"), QStringLiteral("Clients"), QStringLiteral("[dbo].[Customers]"), std::nullopt},
        {QStringLiteral("sales"), QStringLiteral("ArchivedOrders"), QStringLiteral("[Archive].[sales].[Orders]"), std::nullopt},
    }));
}

TEST_F(SchemaRead, reads_principals_memberships_permissions_and_listed_dependencies)
{
    const DatabaseSchema schema = Read();
    QStringList principals;
    for (const PrincipalInfo& p : schema.Principals)
        principals.append(p.Name + u' ' + p.Type + u' ' + Opt(p.DefaultSchema) + u' ' + Opt(p.AuthenticationType)
                          + QStringLiteral(" login ") + Opt(p.Login) + QStringLiteral(" in ") + p.MemberOf.join(u',')
                          + QStringLiteral(" has ") + p.Members.join(u',') + QStringLiteral(" desc ") + Opt(p.Description));
    EXPECT_EQ(principals, (QStringList{
        QStringLiteral("alice SQL_USER dbo INSTANCE login alice in app_reader,db_owner has  desc Alice from accounts"),
        QStringLiteral("app_reader DATABASE_ROLE - NONE login - in  has alice,bob desc -"),
        QStringLiteral("bob WINDOWS_USER sales WINDOWS login CONTOSO\\bob in app_reader has  desc -"),
        QStringLiteral("dbo SQL_USER dbo INSTANCE login sa in  has  desc -"),
    }));

    EXPECT_EQ(schema.Permissions, (QList<PermissionInfo>{
        {QStringLiteral("alice"), QStringLiteral("SELECT"), QStringLiteral("GRANT"), QStringLiteral("OBJECT_OR_COLUMN"),
         QStringLiteral("dbo.Customers"), QStringLiteral("Email")},
        {QStringLiteral("app_reader"), QStringLiteral("SELECT"), QStringLiteral("GRANT"), QStringLiteral("SCHEMA"), QStringLiteral("sales"), std::nullopt},
        {QStringLiteral("bob"), QStringLiteral("VIEW DEFINITION"), QStringLiteral("GRANT"), QStringLiteral("DATABASE"), std::nullopt, std::nullopt},
        {QStringLiteral("bob"), QStringLiteral("EXECUTE"), QStringLiteral("DENY"), QStringLiteral("OBJECT_OR_COLUMN"),
         QStringLiteral("sales.AddOrder"), std::nullopt},
    }));

    QStringList dependencies;
    for (const DependencyInfo& d : schema.Dependencies)
        dependencies.append(d.Referencing + QStringLiteral(" -> ") + d.ReferencedFullName() + u' ' + Opt(d.ReferencedType));
    // The check constraint's reference names nothing the snapshot lists.
    EXPECT_EQ(dependencies, (QStringList{
        QStringLiteral("dbo.ActiveCustomers -> dbo.Customers USER_TABLE"),
        QStringLiteral("sales.AddOrder -> dbo.OrderLines TYPE"),
        QStringLiteral("sales.AddOrder -> sales.Orders USER_TABLE"),
        QStringLiteral("sales.trgOrders_Insert -> LINKED1.Archive.sales.Orders -"),
    }));
}

TEST_F(SchemaRead, reads_the_server_and_its_settings_first)
{
    const DatabaseSchema schema = Read();
    ASSERT_TRUE(schema.ServerInfo.has_value());
    const ServerInfo& server = *schema.ServerInfo;
    EXPECT_EQ(server.Name, QStringLiteral("WAREHOUSE-SQL"));
    EXPECT_EQ(server.ProductVersion, QStringLiteral("15.0.4345.5"));
    EXPECT_EQ(server.ProductLevel, std::optional<QString>(QStringLiteral("CU24")));
    EXPECT_EQ(server.UpdateLevel, std::optional<QString>(QStringLiteral("CU24")));
    EXPECT_EQ(server.Edition, std::optional<QString>(QStringLiteral("Enterprise Edition (64-bit)")));
    EXPECT_EQ(server.EngineEdition, 3);
    EXPECT_EQ(server.Collation, std::optional<QString>(QStringLiteral("Latin1_General_CI_AS")));
    EXPECT_EQ(server.Settings.size(), 14);
    ASSERT_FALSE(server.Settings.isEmpty());
    EXPECT_EQ(server.Settings.first(), (ServerSetting{QStringLiteral("Ad Hoc Distributed Queries"), QStringLiteral("0")}));

    const QList<Server::ReceivedRequest> received = TestServer().Received();
    ASSERT_GE(received.size(), 2);
    EXPECT_TRUE(received[received.size() - 2].Text.contains(QStringLiteral("SERVERPROPERTY('ServerName')")));
    EXPECT_TRUE(received.last().Text.startsWith(QStringLiteral("SELECT DB_NAME(), d.collation_name")));
}
