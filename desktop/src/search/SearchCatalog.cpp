#include "search/SearchCatalog.h"

#include "foundation/IoPool.h"
#include "platform/tds/Connection.h"

#include <QHash>
#include <QStringList>

#include <unordered_map>
#include <utility>

namespace Quillfen::Trawl {

namespace {

constexpr std::chrono::seconds CommandTimeout{120};

// Columns are kept per (schema, object name) as a pair: joining the two with "."
// would let schema "a.b" with table "c" and schema "a" with table "b.c" mix their
// columns.
using ObjectKey = std::pair<QString, QString>;

struct ObjectKeyHash {
    size_t operator()(const ObjectKey& key) const noexcept { return qHashMulti(0, key.first, key.second); }
};

}

const QString& SearchCatalog::Batch()
{
    static const QString batch = QStringList{
        QStringLiteral("SELECT s.name, o.name, RTRIM(o.type), CASE WHEN o.type IN ('TR', 'TA') THEN ps.name + N'.' + "
                       "po.name END, m.definition, CAST(ISNULL(OBJECTPROPERTY(o.object_id, 'IsEncrypted'), 0) AS bit)"),
        QStringLiteral("FROM sys.objects AS o"),
        QStringLiteral("INNER JOIN sys.schemas AS s ON s.schema_id = o.schema_id"),
        QStringLiteral("LEFT JOIN sys.sql_modules AS m ON m.object_id = o.object_id"),
        QStringLiteral("LEFT JOIN sys.objects AS po ON po.object_id = o.parent_object_id"),
        QStringLiteral("LEFT JOIN sys.schemas AS ps ON ps.schema_id = po.schema_id"),
        QStringLiteral("WHERE o.is_ms_shipped = 0 AND o.type IN ('U', 'V', 'P', 'PC', 'X', 'FN', 'IF', 'TF', 'FS', 'FT', "
                       "'AF', 'TR', 'TA', 'SN', 'SO')"),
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
    }.join(QStringLiteral("\r\n"));
    return batch;
}

SearchKind SearchCatalog::Kind(const std::optional<QString>& typeCode)
{
    if (!typeCode)
        return SearchKind::Function;
    const QString& code = *typeCode;
    if (code == u"U")
        return SearchKind::Table;
    if (code == u"V")
        return SearchKind::View;
    if (code == u"P" || code == u"PC" || code == u"X")
        return SearchKind::Procedure;
    if (code == u"TR" || code == u"TA")
        return SearchKind::Trigger;
    if (code == u"SN")
        return SearchKind::Synonym;
    if (code == u"SO")
        return SearchKind::Sequence;
    return SearchKind::Function;
}

QFuture<QList<SearchObject>> SearchCatalog::ReadAsync(Tds::Connection& connection, std::stop_token stop)
{
    return Core::RunOnPool([&connection, stop] { return Read(connection, stop); });
}

QList<SearchObject> SearchCatalog::Read(Tds::Connection& connection, std::stop_token stop)
{
    // The reader is closed when it goes out of scope, also when reading fails.
    std::unique_ptr<Tds::DataReader> reader = connection.ExecuteBatch(Batch(), CommandTimeout, stop);

    QList<SearchObject> objects;
    while (reader->Read()) {
        SearchObject object;
        object.Schema = reader->GetString(0);
        object.Name = reader->GetString(1);
        object.Kind = Kind(reader->GetStringOrNull(2));
        object.Parent = reader->GetStringOrNull(3);
        object.Definition = reader->GetStringOrNull(4);
        object.IsEncrypted = !reader->IsNull(5) && reader->GetBoolean(5);
        objects.append(std::move(object));
    }

    reader->NextResult();
    std::unordered_map<ObjectKey, QList<SearchColumn>, ObjectKeyHash> columns;
    while (reader->Read()) {
        SearchColumn column{reader->GetString(2), reader->GetStringOrNull(3).value_or(QString())};
        columns[ObjectKey(reader->GetString(0), reader->GetString(1))].append(std::move(column));
    }
    for (SearchObject& object : objects) {
        const auto found = columns.find(ObjectKey(object.Schema, object.Name));
        if (found != columns.end())
            object.Columns = found->second;
    }

    reader->NextResult();
    while (reader->Read()) {
        SearchObject type;
        type.Schema = reader->GetString(0);
        type.Name = reader->GetString(1);
        type.Kind = SearchKind::Type;
        objects.append(std::move(type));
    }
    reader->Close();
    return objects;
}

}
