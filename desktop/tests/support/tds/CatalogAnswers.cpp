#include "support/tds/CatalogAnswers.h"

#include "support/tds/ObjectCursor.h"
#include "support/tds/ServerState.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <set>

namespace Quillfen::Testing::Tds {

QString NormalizedSql(const QString& text)
{
    return text.simplified();
}

QString SearchCatalogBatch()
{
    static const QStringList lines{
        QStringLiteral("SELECT s.name, o.name, RTRIM(o.type), CASE WHEN o.type IN ('TR', 'TA') THEN ps.name + N'.' + po.name END, m.definition, CAST(ISNULL(OBJECTPROPERTY(o.object_id, 'IsEncrypted'), 0) AS bit)"),
        QStringLiteral("FROM sys.objects AS o"),
        QStringLiteral("INNER JOIN sys.schemas AS s ON s.schema_id = o.schema_id"),
        QStringLiteral("LEFT JOIN sys.sql_modules AS m ON m.object_id = o.object_id"),
        QStringLiteral("LEFT JOIN sys.objects AS po ON po.object_id = o.parent_object_id"),
        QStringLiteral("LEFT JOIN sys.schemas AS ps ON ps.schema_id = po.schema_id"),
        QStringLiteral("WHERE o.is_ms_shipped = 0 AND o.type IN ('U', 'V', 'P', 'PC', 'X', 'FN', 'IF', 'TF', 'FS', 'FT', 'AF', 'TR', 'TA', 'SN', 'SO')"),
        QStringLiteral("ORDER BY s.name, o.name;"),
        QStringLiteral("SELECT s.name, o.name, c.name, TYPE_NAME(c.user_type_id)"),
        QStringLiteral("FROM sys.columns AS c"),
        QStringLiteral("INNER JOIN sys.objects AS o ON o.object_id = c.object_id"),
        QStringLiteral("INNER JOIN sys.schemas AS s ON s.schema_id = o.schema_id"),
        QStringLiteral("WHERE o.is_ms_shipped = 0 AND o.type IN ('U', 'V')"),
        QStringLiteral("ORDER BY s.name, o.name, c.column_id;"),
        QStringLiteral("SELECT s.name, t.name"),
        QStringLiteral("FROM sys.types AS t"),
        QStringLiteral("INNER JOIN sys.schemas AS s ON s.schema_id = t.schema_id"),
        QStringLiteral("WHERE t.is_user_defined = 1"),
        QStringLiteral("ORDER BY s.name, t.name;"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

const QString TestQuery = QStringLiteral(
    "SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), SUSER_SNAME(), DB_NAME()");
const QString DatabasesQuery = QStringLiteral(
    "SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN (N'master', N'tempdb', N'model', N'msdb') ORDER BY name");

ColumnSpec Name(const QString& name = {}, int length = 128)
{
    ColumnSpec c;
    c.Name = name;
    c.Type = SqlType::NVarChar;
    c.Length = length;
    return c;
}

const std::set<QString> SearchedTypes{
    QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("P"), QStringLiteral("PC"), QStringLiteral("X"),
    QStringLiteral("FN"), QStringLiteral("IF"), QStringLiteral("TF"), QStringLiteral("FS"), QStringLiteral("FT"),
    QStringLiteral("AF"), QStringLiteral("TR"), QStringLiteral("TA"), QStringLiteral("SN"), QStringLiteral("SO")};

CannedReply SearchCatalog(std::shared_ptr<const FixtureCatalog> catalog, const FixtureDatabase* db)
{
    CannedReply reply;

    ResultSet objects;
    ColumnSpec type = Name({}, 2);
    type.Type = SqlType::VarChar;
    ColumnSpec definition = Name();
    definition.Type = SqlType::NVarCharMax;
    ColumnSpec encrypted;
    encrypted.Type = SqlType::Bit;
    objects.Columns = {Name(), Name(), type, Name({}, 257), definition, encrypted};
    auto cursor = std::make_shared<ObjectCursor>(catalog, db);
    objects.Source = [cursor](std::int64_t, SqlRow& row) {
        FixtureObject o;
        while (cursor->Next(o)) {
            if (!SearchedTypes.count(o.Type)) continue;
            SqlValue parent = Null();
            if ((o.Type == QLatin1String("TR") || o.Type == QLatin1String("TA")) && o.ParentName)
                parent = o.ParentSchema.value_or(QStringLiteral("dbo")) + u'.' + *o.ParentName;
            row = {o.Schema, o.Name, o.Type, parent,
                   o.Definition && !o.IsEncrypted ? SqlValue(*o.Definition) : Null(), o.IsEncrypted};
            return true;
        }
        return false;
    };
    reply.ResultSets.append(objects);

    ResultSet columns;
    columns.Columns = {Name(), Name(), Name(), Name()};
    auto columnCursor = std::make_shared<ObjectCursor>(catalog, db);
    auto current = std::make_shared<std::pair<FixtureObject, int>>();
    current->second = 0;
    columns.Source = [columnCursor, current](std::int64_t, SqlRow& row) {
        for (int guard = 0; guard < 100'000'000; ++guard) {
            auto& [o, at] = *current;
            if (at < o.Columns.size() && (o.Type == QLatin1String("U") || o.Type == QLatin1String("V"))) {
                const FixtureColumn& c = o.Columns[at++];
                row = {o.Schema, o.Name, c.Name, c.TypeName.isEmpty() ? Null() : SqlValue(c.TypeName)};
                return true;
            }
            if (!columnCursor->Next(o)) return false;
            at = 0;
        }
        return false;
    };
    reply.ResultSets.append(columns);

    ResultSet types;
    types.Columns = {Name(), Name()};
    if (db)
        for (const auto& t : db->Types) types.Rows.append({t.Schema, t.Name});
    reply.ResultSets.append(types);
    return reply;
}

std::optional<FixtureObject> FindObject(const FixtureDatabase* db, const QString& schema, const QString& name)
{
    if (!db) return std::nullopt;
    for (const auto& o : db->Objects)
        if (o.Schema.compare(schema, Qt::CaseInsensitive) == 0 && o.Name.compare(name, Qt::CaseInsensitive) == 0) return o;
    for (int b = 0; b < db->Synthetic.size(); ++b) {
        const FixtureSynthetic& block = db->Synthetic[b];
        if (block.Schema.compare(schema, Qt::CaseInsensitive) != 0 || !name.startsWith(block.Prefix, Qt::CaseInsensitive)) continue;
        bool ok = false;
        std::int64_t number = name.mid(block.Prefix.size()).toLongLong(&ok);
        if (ok && number >= 1 && number <= block.Count) {
            FixtureObject o = MakeSyntheticObject(block, number - 1, 1'000'000 * (b + 1));
            if (o.Name.compare(name, Qt::CaseInsensitive) == 0) return o;
        }
    }
    return std::nullopt;
}

std::optional<QString> Parameter(const ReceivedRequest& request, const QString& name)
{
    for (const auto& p : request.Parameters)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return p.Value;
    return std::nullopt;
}

}

QString ObjectDefinitionQuery()
{
    return QStringLiteral("SELECT OBJECT_DEFINITION(OBJECT_ID(QUOTENAME(@schema) + N'.' + QUOTENAME(@name)));");
}

std::optional<CannedReply> AnswerFromCatalog(const ReceivedRequest& request,
                                             std::shared_ptr<const FixtureCatalog> catalog,
                                             const QString& database,
                                             const QString& login)
{
    const QString text = NormalizedSql(request.Text);
    static const QString search = NormalizedSql(SearchCatalogBatch());
    if (text == search) return SearchCatalog(catalog, catalog->Find(database));

    if (text == NormalizedSql(ObjectDefinitionQuery())) {
        // OBJECT_DEFINITION gives NULL for what is missing or encrypted.
        auto object = FindObject(catalog->Find(database), Parameter(request, QStringLiteral("@schema")).value_or(QString()),
                                 Parameter(request, QStringLiteral("@name")).value_or(QString()));
        ColumnSpec definition = Name();
        definition.Type = SqlType::NVarCharMax;
        ResultSet set;
        set.Columns = {definition};
        set.Rows.append({object && object->Definition && !object->IsEncrypted ? SqlValue(*object->Definition) : Null()});
        CannedReply reply;
        reply.ResultSets.append(set);
        return reply;
    }

    if (text == NormalizedSql(TestQuery)) {
        CannedReply reply;
        ResultSet set;
        set.Columns = {Name(), Name(), Name(), Name()};
        set.Rows.append({catalog->Server.ProductVersion, catalog->Server.Edition, login, database});
        reply.ResultSets.append(set);
        return reply;
    }

    if (text == NormalizedSql(DatabasesQuery)) {
        QList<const FixtureDatabase*> online;
        static const QStringList system{QStringLiteral("master"), QStringLiteral("tempdb"), QStringLiteral("model"), QStringLiteral("msdb")};
        for (const auto& db : catalog->Databases)
            if (db.DatabaseId > 4 && db.State == 0 && !system.contains(db.Name, Qt::CaseInsensitive)) online.append(&db);
        std::stable_sort(online.begin(), online.end(), [](auto a, auto b) { return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0; });
        CannedReply reply;
        ResultSet set;
        set.Columns = {Name(QStringLiteral("name"))};
        for (auto db : online) set.Rows.append({db->Name});
        reply.ResultSets.append(set);
        return reply;
    }

    // Session set-up batches of client libraries: only SET statements.
    static const QRegularExpression onlySets(
        QStringLiteral("^(\\s*set\\s+[a-z_]+(\\s+[^;\\n]*)?;?\\s*)+$"),
        QRegularExpression::CaseInsensitiveOption);
    if (request.Kind == RequestKind::Batch && !request.Text.trimmed().isEmpty() && onlySets.match(request.Text).hasMatch())
        return CannedReply{};
    return std::nullopt;
}

}
