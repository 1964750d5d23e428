#include "support/tds/SchemaAnswers.h"

#include "support/tds/ObjectCursor.h"
#include "support/tds/ServerState.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <map>

namespace Quillfen::Testing::Tds {

namespace {

ColumnSpec Col(SqlType type, int length = 128)
{
    ColumnSpec c;
    c.Type = type;
    c.Length = length;
    return c;
}
ColumnSpec Text(int length = 128) { return Col(SqlType::NVarChar, length); }
ColumnSpec TextMax() { return Col(SqlType::NVarCharMax); }
ColumnSpec Int() { return Col(SqlType::Int); }
ColumnSpec Big() { return Col(SqlType::BigInt); }
ColumnSpec Small() { return Col(SqlType::SmallInt); }
ColumnSpec Tiny() { return Col(SqlType::TinyInt); }
ColumnSpec Bit() { return Col(SqlType::Bit); }
ColumnSpec Stamp() { return Col(SqlType::DateTime); }

SqlValue Opt(const std::optional<QString>& text) { return text ? SqlValue(*text) : Null(); }
SqlValue Flag(bool on) { return std::int64_t(on ? 1 : 0); }

bool Is(const FixtureObject& o, std::initializer_list<const char*> types)
{
    for (const char* t : types)
        if (o.Type == QLatin1String(t)) return true;
    return false;
}

// Rows made per object of the catalog, streamed one at a time.
RowSource PerObject(std::shared_ptr<const FixtureCatalog> catalog, const FixtureDatabase* db,
                    std::function<void(const FixtureObject&, QList<SqlRow>&)> rowsOf)
{
    auto cursor = std::make_shared<ObjectCursor>(catalog, db);
    auto pending = std::make_shared<QList<SqlRow>>();
    return [cursor, pending, rowsOf](std::int64_t, SqlRow& row) {
        for (int guard = 0; guard < 100'000'000; ++guard) {
            if (!pending->isEmpty()) {
                row = pending->takeFirst();
                return true;
            }
            FixtureObject o;
            if (!cursor->Next(o)) return false;
            rowsOf(o, *pending);
        }
        return false;
    };
}

struct TypeFacts {
    QString Name;
    QString Schema;
    bool UserDefined = false;
    std::optional<QString> BaseType;
};

TypeFacts TypeOf(const FixtureDatabase* db, const QString& typeName)
{
    if (db)
        for (const auto& t : db->Types)
            if (t.Name.compare(typeName, Qt::CaseInsensitive) == 0)
                return {t.Name, t.Schema, true, t.IsTableType ? std::nullopt : std::optional<QString>(t.BaseType)};
    return {typeName, QStringLiteral("sys"), false, std::nullopt};
}

QString TypeDescription(const QString& type)
{
    static const std::map<QString, QString> names{
        {QStringLiteral("V"), QStringLiteral("VIEW")},
        {QStringLiteral("P"), QStringLiteral("SQL_STORED_PROCEDURE")},
        {QStringLiteral("PC"), QStringLiteral("CLR_STORED_PROCEDURE")},
        {QStringLiteral("FN"), QStringLiteral("SQL_SCALAR_FUNCTION")},
        {QStringLiteral("IF"), QStringLiteral("SQL_INLINE_TABLE_VALUED_FUNCTION")},
        {QStringLiteral("TF"), QStringLiteral("SQL_TABLE_VALUED_FUNCTION")},
        {QStringLiteral("FS"), QStringLiteral("CLR_SCALAR_FUNCTION")},
        {QStringLiteral("FT"), QStringLiteral("CLR_TABLE_VALUED_FUNCTION")},
        {QStringLiteral("AF"), QStringLiteral("AGGREGATE_FUNCTION")},
    };
    auto it = names.find(type);
    return it == names.end() ? type : it->second;
}

constexpr int TableTypeObjectBase = 2'000'000;
constexpr int UserTypeIdBase = 257;

// The names under which a fixture database's "schemaRows" lists the rows of
// each catalog result set, in result-set order.
constexpr const char* SchemaRowKeys[] = {
    "database", "files", "schemas", "tables", "columns", "indexes", "indexColumns", "foreignKeys",
    "foreignKeyColumns", "checks", "edgeConstraints", "modules", "moduleColumns", "parameters", "triggers",
    "userTypes", "sequences", "synonyms", "principals", "roleMembers", "permissions", "dependencies",
    "extendedProperties", "spaces"};

// A fixture cell as the column's type carries it; the reason when it cannot be.
std::optional<QString> CellOf(const nlohmann::ordered_json& cell, const ColumnSpec& column, SqlValue& value)
{
    if (cell.is_null()) {
        value = Null();
        return std::nullopt;
    }
    switch (column.Type) {
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::SmallInt:
    case SqlType::TinyInt:
    case SqlType::Bit:
        if (cell.is_boolean()) {
            value = std::int64_t(cell.get<bool>() ? 1 : 0);
            return std::nullopt;
        }
        if (cell.is_number_integer()) {
            value = cell.get<std::int64_t>();
            return std::nullopt;
        }
        return QStringLiteral("a whole number or true/false is expected");
    case SqlType::NVarChar:
    case SqlType::NVarCharMax:
    case SqlType::VarChar:
        if (cell.is_string()) {
            value = QString::fromStdString(cell.get<std::string>());
            return std::nullopt;
        }
        return QStringLiteral("a text is expected");
    case SqlType::DateTime:
    case SqlType::DateTime2:
        if (cell.is_string()) {
            const QDateTime stamp = QDateTime::fromString(QString::fromStdString(cell.get<std::string>()), Qt::ISODateWithMs);
            if (stamp.isValid()) {
                value = stamp;
                return std::nullopt;
            }
        }
        return QStringLiteral("an ISO 8601 date is expected");
    default:
        return QStringLiteral("the column's type takes no fixture value");
    }
}

// Puts the rows a fixture lists for a result set in place of the ones made from
// its objects. Gives a description of the first bad row, if any.
std::optional<QString> ApplyFixtureRows(const FixtureDatabase* db, QList<ResultSet>& sets)
{
    if (!db || !db->Raw.is_object() || !db->Raw.contains("schemaRows"))
        return std::nullopt;
    const nlohmann::ordered_json& listed = db->Raw["schemaRows"];
    if (!listed.is_object())
        return QStringLiteral("\"schemaRows\" must be an object.");
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        const auto known = std::find_if(std::begin(SchemaRowKeys), std::end(SchemaRowKeys),
                                        [&](const char* key) { return it.key() == key; });
        if (known == std::end(SchemaRowKeys))
            return QStringLiteral("\"schemaRows\" has no result set named \"%1\".").arg(QString::fromStdString(it.key()));
    }
    for (int s = 0; s < sets.size() && s < int(std::size(SchemaRowKeys)); ++s) {
        const char* key = SchemaRowKeys[s];
        if (!listed.contains(key))
            continue;
        const nlohmann::ordered_json& rows = listed[key];
        if (!rows.is_array())
            return QStringLiteral("\"schemaRows.%1\" must be a list of rows.").arg(QLatin1String(key));
        ResultSet& set = sets[s];
        set.Rows.clear();
        set.Source = nullptr;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const nlohmann::ordered_json& cells = rows[r];
            if (!cells.is_array() || cells.size() != std::size_t(set.Columns.size()))
                return QStringLiteral("Row %1 of \"schemaRows.%2\" must be a list of %3 values.")
                    .arg(r + 1).arg(QLatin1String(key)).arg(set.Columns.size());
            SqlRow row;
            for (int c = 0; c < set.Columns.size(); ++c) {
                SqlValue value;
                if (const std::optional<QString> problem = CellOf(cells[std::size_t(c)], set.Columns[c], value))
                    return QStringLiteral("Value %1 of row %2 of \"schemaRows.%3\": %4.")
                        .arg(c + 1).arg(r + 1).arg(QLatin1String(key), *problem);
                row.append(value);
            }
            set.Rows.append(row);
        }
    }
    return std::nullopt;
}

// Edge constraints came with SQL Server 2019 (version 15); a fixture server may
// say otherwise with "edgeConstraints".
bool HasEdgeConstraints(const FixtureServer& server)
{
    if (server.Raw.is_object() && server.Raw.contains("edgeConstraints") && server.Raw["edgeConstraints"].is_boolean())
        return server.Raw["edgeConstraints"].get<bool>();
    return server.ProductVersion.section(u'.', 0, 0).toInt() >= 15;
}

CannedReply Failure(int number, const QString& text)
{
    CannedReply reply;
    reply.Messages.append(ServerMessage{number, 1, 16, text, 1, {}});
    return reply;
}

CannedReply ServerBatch(const FixtureCatalog& catalog)
{
    const FixtureServer& server = catalog.Server;
    CannedReply reply;
    ResultSet facts;
    facts.Columns = {Text(256), Text(), Text(), Text(), Text(), Int(), Text()};
    SqlValue updateLevel = Null();
    if (server.Raw.is_object() && server.Raw.contains("productUpdateLevel") && server.Raw["productUpdateLevel"].is_string())
        updateLevel = QString::fromStdString(server.Raw["productUpdateLevel"].get<std::string>());
    facts.Rows.append({server.ServerName, server.ProductVersion, server.ProductLevel, updateLevel, server.Edition,
                       std::int64_t(server.EngineEdition), server.Collation});
    reply.ResultSets.append(facts);

    ResultSet settings;
    settings.Columns = {Text(), Text(100)};
    if (server.EngineEdition != 5) {
        const QList<std::pair<QString, QString>> values{
            {QStringLiteral("Ad Hoc Distributed Queries"), QStringLiteral("0")},
            {QStringLiteral("backup compression default"), QStringLiteral("0")},
            {QStringLiteral("clr enabled"), QStringLiteral("0")},
            {QStringLiteral("clr strict security"), QStringLiteral("1")},
            {QStringLiteral("contained database authentication"), QStringLiteral("0")},
            {QStringLiteral("cost threshold for parallelism"), QStringLiteral("5")},
            {QStringLiteral("cross db ownership chaining"), QStringLiteral("0")},
            {QStringLiteral("Database Mail XPs"), QStringLiteral("0")},
            {QStringLiteral("max degree of parallelism"), QStringLiteral("0")},
            {QStringLiteral("max server memory (MB)"), QStringLiteral("2147483647")},
            {QStringLiteral("min server memory (MB)"), QStringLiteral("0")},
            {QStringLiteral("optimize for ad hoc workloads"), QStringLiteral("0")},
            {QStringLiteral("remote admin connections"), QStringLiteral("0")},
            {QStringLiteral("xp_cmdshell"), QStringLiteral("0")},
        };
        for (const auto& [name, value] : values) settings.Rows.append({name, value});
    }
    reply.ResultSets.append(settings);
    return reply;
}

CannedReply CatalogBatch(std::shared_ptr<const FixtureCatalog> catalog, const QString& database, const QString& login,
                         const QString& text)
{
    // What SQL Server does with the two statements that depend on the server:
    // a name it lacks fails the whole batch at compile time, before any row.
    const bool edges = HasEdgeConstraints(catalog->Server);
    static const QString edgeGuard = NormalizedSql(QStringLiteral("IF OBJECT_ID(N'sys.edge_constraints') IS NOT NULL"));
    if (!edges && !text.contains(edgeGuard))
        return Failure(208, QStringLiteral("Invalid object name 'sys.edge_constraints'."));
    static const QString azureGuard = NormalizedSql(
        QStringLiteral("IF CAST(SERVERPROPERTY('EngineEdition') AS int) = 5 SELECT p.principal_id"));
    if (catalog->Server.EngineEdition == 5 && !text.contains(azureGuard))
        return Failure(40517, QStringLiteral("Keyword or statement option 'SUSER_SNAME' is not supported in this version of SQL Server."));

    const FixtureDatabase* db = catalog->Find(database);
    const QDateTime created = db && db->Created.isValid() ? db->Created : QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    CannedReply reply;
    auto add = [&](QList<ColumnSpec> columns) -> ResultSet& {
        ResultSet set;
        set.Columns = std::move(columns);
        reply.ResultSets.append(set);
        return reply.ResultSets.last();
    };

    // 1: the database and its 27 options.
    ResultSet& databaseSet = add({Text(), Text(), Tiny(), Text(60), Stamp(), Text(), Text(),
                                  Bit(), Bit(), Bit(), Bit(), Bit(), Bit(), Text(60), Text(60),
                                  Bit(), Bit(), Bit(), Bit(), Bit(), Bit(), Bit(),
                                  Bit(), Bit(), Bit(), Text(60), Text(60), Text(60),
                                  Bit(), Bit(), Int(), Bit(), Bit(), Bit()});
    const bool azure = catalog->Server.EngineEdition == 5;
    databaseSet.Rows.append({db ? db->Name : database, db ? db->Collation : catalog->Server.Collation,
                             std::int64_t(db ? db->CompatibilityLevel : 160), db ? db->RecoveryModel : QStringLiteral("FULL"),
                             created, azure ? SqlValue(QStringLiteral("GeneralPurpose")) : Null(),
                             azure ? SqlValue(QStringLiteral("GP_Gen5_2")) : Null(),
                             Flag(false), Flag(false), Flag(true), Flag(true), Flag(false), Flag(azure),
                             QStringLiteral("OFF"), QStringLiteral("CHECKSUM"),
                             Flag(false), Flag(false), Flag(false), Flag(false), Flag(false), Flag(false), Flag(false),
                             Flag(false), Flag(false), Flag(false), QStringLiteral("MULTI_USER"), QStringLiteral("NONE"),
                             QStringLiteral("DISABLED"), Flag(azure), Flag(false), std::int64_t(60), Flag(false), Flag(false),
                             Flag(false)});

    // 2: files.
    ResultSet& files = add({Text(), Text(60), Text(), Big(), Big(), Big(), Bit()});
    const QString name = db ? db->Name : database;
    files.Rows.append({name, QStringLiteral("ROWS"), QStringLiteral("PRIMARY"), std::int64_t(1024), std::int64_t(-1), std::int64_t(8192), Flag(false)});
    files.Rows.append({name + QStringLiteral("_log"), QStringLiteral("LOG"), Null(), std::int64_t(1024), std::int64_t(268435456), std::int64_t(64), Flag(false)});

    // 3: schemas, dbo and every schema an object or type uses.
    ResultSet& schemas = add({Int(), Text(), Text()});
    {
        std::map<QString, QString> names;  // folded -> as written
        names[QStringLiteral("dbo")] = QStringLiteral("dbo");
        if (db) {
            for (const auto& o : db->Objects) names.emplace(o.Schema.toLower(), o.Schema);
            for (const auto& t : db->Types) names.emplace(t.Schema.toLower(), t.Schema);
            for (const auto& b : db->Synthetic) names.emplace(b.Schema.toLower(), b.Schema);
        }
        int next = 5;
        for (const auto& [folded, written] : names)
            schemas.Rows.append({std::int64_t(folded == QLatin1String("dbo") ? 1 : next++), written, QStringLiteral("dbo")});
    }

    // 4: tables.
    add({Int(), Text(), Text(), Stamp(), Stamp(), Text(), Bit(), Text(60), Text(257), Bit(), Bit(), Bit(), Bit(),
         Text(), Text(4000), Text(), Text(), Text()})
        .Source = PerObject(catalog, db, [](const FixtureObject& o, QList<SqlRow>& rows) {
            if (!Is(o, {"U"})) return;
            rows.append({std::int64_t(o.ObjectId), o.Schema, o.Name, o.Created, o.Modified, QStringLiteral("PRIMARY"), Flag(false),
                         QStringLiteral("NON_TEMPORAL_TABLE"), Null(), Flag(false), Flag(false), Flag(false), Flag(false),
                         Null(), Null(), Null(), Null(), Null()});
        });

    // 5: table columns.
    add({Int(), Int(), Text(), Text(), Text(), Bit(), Small(), Tiny(), Tiny(), Bit(), Bit(), Text(40), Text(40), TextMax(), Bit(),
         Text(), TextMax(), Text(), Bit(), Bit(), Text(4000), Text(64), Text(), Text(), Text(), Text(60)})
        .Source = PerObject(catalog, db, [db](const FixtureObject& o, QList<SqlRow>& rows) {
            if (!Is(o, {"U"})) return;
            for (int i = 0; i < o.Columns.size(); ++i) {
                const FixtureColumn& c = o.Columns[i];
                const TypeFacts type = TypeOf(db, c.TypeName);
                rows.append({std::int64_t(o.ObjectId), std::int64_t(i + 1), c.Name, type.Name, type.Schema, Flag(type.UserDefined),
                             std::int64_t(c.MaxLength), std::int64_t(c.Precision), std::int64_t(c.Scale), Flag(c.IsNullable),
                             Flag(c.IsIdentity), c.IsIdentity ? SqlValue(QStringLiteral("1")) : Null(),
                             c.IsIdentity ? SqlValue(QStringLiteral("1")) : Null(), Null(), Flag(false), Null(), Null(),
                             Opt(c.Collation), Flag(false), Flag(false), Null(), Null(), Null(), Null(), Opt(type.BaseType), Null()});
            }
        });

    // 6 to 11: indexes, index columns, foreign keys and their columns, checks, edge constraints.
    add({Int(), Int(), Text(), Text(60), Bit(), Bit(), Bit(), Bit(), TextMax()});
    add({Int(), Int(), Text(), Bit(), Bit()});
    add({Int(), Int(), Text(), Text(), Text(), Text(60), Text(60), Bit(), Bit()});
    add({Int(), Text(), Text()});
    add({Int(), Text(), Text(), TextMax(), Bit()});
    add({Int(), Int(), Text(), Text(60), Bit(), Text(), Text(), Text(), Text()});

    // 12: modules.
    add({Int(), Text(), Text(), Text(60), Stamp(), Stamp(), TextMax(), Bit(), Bit(), Bit(), Text()})
        .Source = PerObject(catalog, db, [](const FixtureObject& o, QList<SqlRow>& rows) {
            if (!Is(o, {"V", "P", "PC", "FN", "IF", "TF", "FS", "FT", "AF"})) return;
            const bool sqlModule = !Is(o, {"PC", "FS", "FT", "AF"});
            rows.append({std::int64_t(o.ObjectId), o.Schema, o.Name, TypeDescription(o.Type), o.Created, o.Modified,
                         o.IsEncrypted ? Null() : Opt(o.Definition), Flag(false), Flag(sqlModule), Flag(sqlModule), Null()});
        });

    // 13: columns of views, table-valued functions and table types.
    ResultSet& viewColumns = add({Int(), Int(), Text(), Text(), Text(), Bit(), Small(), Tiny(), Tiny(), Bit(), Bit(), Text()});
    auto columnRow = [db](int objectId, int index, const FixtureColumn& c) -> SqlRow {
        const TypeFacts type = TypeOf(db, c.TypeName);
        return {std::int64_t(objectId), std::int64_t(index + 1), c.Name, type.Name, type.Schema, Flag(type.UserDefined),
                std::int64_t(c.MaxLength), std::int64_t(c.Precision), std::int64_t(c.Scale), Flag(c.IsNullable),
                Flag(c.IsIdentity), Opt(c.Collation)};
    };
    if (db)
        for (int t = 0; t < db->Types.size(); ++t)
            for (int i = 0; i < db->Types[t].Columns.size(); ++i)
                viewColumns.Rows.append(columnRow(TableTypeObjectBase + t, i, db->Types[t].Columns[i]));
    viewColumns.Source = PerObject(catalog, db, [columnRow](const FixtureObject& o, QList<SqlRow>& rows) {
        if (!Is(o, {"V", "IF", "TF", "FT"})) return;
        for (int i = 0; i < o.Columns.size(); ++i) rows.append(columnRow(o.ObjectId, i, o.Columns[i]));
    });

    // 14: parameters.
    add({Int(), Int(), Text(), Text(), Text(), Bit(), Small(), Tiny(), Tiny(), Bit(), Bit()});

    // 15: triggers on tables and views.
    add({Int(), Text(), Text(), Text(257), Bit(), Bit(), Stamp(), Stamp(), TextMax(), TextMax()})
        .Source = PerObject(catalog, db, [](const FixtureObject& o, QList<SqlRow>& rows) {
            if (!Is(o, {"TR", "TA"})) return;
            SqlValue parent = o.ParentName ? SqlValue(o.ParentSchema.value_or(QStringLiteral("dbo")) + u'.' + *o.ParentName) : Null();
            rows.append({std::int64_t(o.ObjectId), o.Schema, o.Name, parent, Flag(false), Flag(false), o.Created, o.Modified,
                         o.IsEncrypted ? Null() : Opt(o.Definition), Opt(o.Events)});
        });

    // 16: user-defined types.
    ResultSet& types = add({Int(), Text(), Text(), Bit(), Text(), Small(), Tiny(), Tiny(), Bit(), Int()});
    if (db)
        for (int t = 0; t < db->Types.size(); ++t) {
            const FixtureType& type = db->Types[t];
            types.Rows.append({std::int64_t(UserTypeIdBase + t), type.Schema, type.Name, Flag(type.IsTableType),
                               type.IsTableType ? QStringLiteral("sysname") : type.BaseType, std::int64_t(type.MaxLength),
                               std::int64_t(type.Precision), std::int64_t(type.Scale), Flag(type.IsNullable),
                               type.IsTableType ? SqlValue(std::int64_t(TableTypeObjectBase + t)) : Null()});
        }

    // 17: sequences.
    add({Int(), Text(), Text(), Text(), Text(40), Text(40), Text(40), Text(40), Bit(), Bit(), Int()})
        .Source = PerObject(catalog, db, [](const FixtureObject& o, QList<SqlRow>& rows) {
            if (!Is(o, {"SO"})) return;
            rows.append({std::int64_t(o.ObjectId), o.Schema, o.Name, QStringLiteral("bigint"), QStringLiteral("1"), QStringLiteral("1"),
                         QStringLiteral("-9223372036854775808"), QStringLiteral("9223372036854775807"), Flag(false), Flag(true), Null()});
        });

    // 18: synonyms.
    add({Int(), Text(), Text(), Text(1035)}).Source = PerObject(catalog, db, [](const FixtureObject& o, QList<SqlRow>& rows) {
        if (!Is(o, {"SN"})) return;
        rows.append({std::int64_t(o.ObjectId), o.Schema, o.Name, Opt(o.BaseObjectName)});
    });

    // 19: principals: dbo, owned by the login.
    ResultSet& principals = add({Int(), Text(), Text(60), Text(), Text(60), Stamp(), Text()});
    principals.Rows.append({std::int64_t(1), QStringLiteral("dbo"), QStringLiteral("SQL_USER"), QStringLiteral("dbo"),
                            QStringLiteral("INSTANCE"), created, azure ? Null() : SqlValue(login)});

    // 20 to 23: role members, permissions, dependencies, extended properties.
    add({Text(), Text()});
    add({Text(), Text(), Text(60), Text(60), Text(257), Text()});
    add({Text(257), Text(), Text(), Text(), Text(), Text(60)});
    add({Tiny(), Int(), Int(), Text(), Text(4000)});

    // 24: table space.
    add({Int(), Big(), Big(), Big(), Big()}).Source = PerObject(catalog, db, [](const FixtureObject& o, QList<SqlRow>& rows) {
        if (!Is(o, {"U"})) return;
        rows.append({std::int64_t(o.ObjectId), std::int64_t(0), std::int64_t(0), std::int64_t(0), std::int64_t(0)});
    });

    if (const std::optional<QString> problem = ApplyFixtureRows(db, reply.ResultSets))
        return Failure(50000, QStringLiteral("The fixture catalog is not valid: ") + *problem);
    // The batch's own fallbacks: an empty edge-constraint set where the view is
    // missing, and no logins on Azure SQL Database.
    if (!edges) {
        reply.ResultSets[10].Rows.clear();
        reply.ResultSets[10].Source = nullptr;
    }
    if (azure)
        for (SqlRow& row : reply.ResultSets[18].Rows)
            row[6] = Null();
    return reply;
}

}

std::optional<CannedReply> AnswerSchemaQuery(const ReceivedRequest& request,
                                             std::shared_ptr<const FixtureCatalog> catalog,
                                             const QString& database,
                                             const QString& login)
{
    // Matched by their opening statements, which no other query shares.
    static const QString server = NormalizedSql(QStringLiteral(
        "SELECT CAST(SERVERPROPERTY('ServerName') AS nvarchar(256)), CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)),"));
    static const QString schema = NormalizedSql(QStringLiteral(
        "SELECT DB_NAME(), d.collation_name, d.compatibility_level, d.recovery_model_desc, d.create_date,"));
    const QString text = NormalizedSql(request.Text);
    if (text.startsWith(server)) return ServerBatch(*catalog);
    if (text.startsWith(schema)) return CatalogBatch(catalog, database, login, text);
    return std::nullopt;
}

}
