#include "support/tds/FixtureCatalog.h"

#include "foundation/IoError.h"
#include "foundation/JsonError.h"

#include <QFile>

#include <algorithm>

namespace Quillfen::Testing::Tds {

namespace {

using Json = nlohmann::ordered_json;

QString Text(const Json& j, const char* key, const QString& fallback = {})
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw JsonError(QStringLiteral("\"%1\" must be text.").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> OptionalText(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return Text(j, key);
}

template <typename T>
T Number(const Json& j, const char* key, T fallback)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number() && !it->is_boolean())
        throw JsonError(QStringLiteral("\"%1\" must be a number.").arg(QLatin1String(key)));
    return it->get<T>();
}

QDateTime Date(const Json& j, const char* key)
{
    QString text = Text(j, key, QStringLiteral("2024-01-01T00:00:00"));
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) throw JsonError(QStringLiteral("\"%1\" is not a date: %2").arg(QLatin1String(key), text));
    return t;
}

bool SortsBefore(const QString& schemaA, const QString& nameA, const QString& schemaB, const QString& nameB)
{
    int c = schemaA.compare(schemaB, Qt::CaseInsensitive);
    if (c != 0) return c < 0;
    return nameA.compare(nameB, Qt::CaseInsensitive) < 0;
}

FixtureColumn ReadColumn(const Json& j)
{
    FixtureColumn c;
    c.Name = Text(j, "name");
    c.TypeName = Text(j, "type", c.TypeName);
    c.MaxLength = Number(j, "maxLength", c.MaxLength);
    c.Precision = Number(j, "precision", c.Precision);
    c.Scale = Number(j, "scale", c.Scale);
    c.IsNullable = Number(j, "nullable", c.IsNullable);
    c.IsIdentity = Number(j, "identity", c.IsIdentity);
    c.IsComputed = Number(j, "computed", c.IsComputed);
    c.Collation = OptionalText(j, "collation");
    return c;
}

QList<FixtureColumn> ReadColumns(const Json& j)
{
    QList<FixtureColumn> columns;
    if (auto it = j.find("columns"); it != j.end() && it->is_array())
        for (const auto& c : *it) columns.append(ReadColumn(c));
    return columns;
}

FixtureDatabase ReadDatabase(const Json& j, int index)
{
    FixtureDatabase db;
    db.Raw = j;
    db.Name = Text(j, "name");
    if (db.Name.isEmpty()) throw JsonError(QStringLiteral("A database needs a \"name\"."));
    db.DatabaseId = Number(j, "databaseId", 5 + index);
    db.State = Number(j, "state", 0);
    db.Collation = Text(j, "collation", db.Collation);
    db.CompatibilityLevel = Number(j, "compatibilityLevel", db.CompatibilityLevel);
    db.RecoveryModel = Text(j, "recoveryModel", db.RecoveryModel);
    db.Created = Date(j, "created");
    int nextId = 1000;
    if (auto it = j.find("objects"); it != j.end() && it->is_array()) {
        for (const auto& o : *it) {
            FixtureObject object;
            object.ObjectId = Number(o, "objectId", nextId);
            nextId = std::max(nextId, object.ObjectId) + 1;
            object.Schema = Text(o, "schema", object.Schema);
            object.Name = Text(o, "name");
            if (object.Name.isEmpty()) throw JsonError(QStringLiteral("An object needs a \"name\"."));
            object.Type = Text(o, "type", object.Type).trimmed();
            if (auto p = o.find("parent"); p != o.end() && p->is_object()) {
                object.ParentSchema = Text(*p, "schema", QStringLiteral("dbo"));
                object.ParentName = Text(*p, "name");
            }
            object.Created = Date(o, "created");
            object.Modified = o.contains("modified") ? Date(o, "modified") : object.Created;
            object.Definition = OptionalText(o, "definition");
            object.IsEncrypted = Number(o, "isEncrypted", false);
            object.Columns = ReadColumns(o);
            object.BaseObjectName = OptionalText(o, "baseObject");
            object.Events = OptionalText(o, "events");
            db.Objects.append(object);
        }
    }
    if (auto it = j.find("types"); it != j.end() && it->is_array()) {
        for (const auto& t : *it) {
            FixtureType type;
            type.Schema = Text(t, "schema", type.Schema);
            type.Name = Text(t, "name");
            type.BaseType = Text(t, "baseType", type.BaseType);
            type.MaxLength = Number(t, "maxLength", type.MaxLength);
            type.Precision = Number(t, "precision", type.Precision);
            type.Scale = Number(t, "scale", type.Scale);
            type.IsNullable = Number(t, "nullable", type.IsNullable);
            type.IsTableType = Number(t, "tableType", type.IsTableType);
            type.Columns = ReadColumns(t);
            db.Types.append(type);
        }
    }
    if (auto it = j.find("synthetic"); it != j.end() && it->is_array()) {
        for (const auto& s : *it) {
            FixtureSynthetic block;
            block.Schema = Text(s, "schema", block.Schema);
            block.Prefix = Text(s, "prefix", block.Prefix);
            block.Type = Text(s, "type", block.Type);
            block.Count = Number<std::int64_t>(s, "count", 0);
            block.CodeBytes = Number<std::int64_t>(s, "codeBytes", 0);
            block.ColumnsPerTable = Number(s, "columnsPerTable", 0);
            if (block.Count < 0 || block.CodeBytes < 0 || block.CodeBytes > 64 * 1024 * 1024)
                throw JsonError(QStringLiteral("A synthetic block's count or code size is out of range."));
            db.Synthetic.append(block);
        }
    }
    std::stable_sort(db.Objects.begin(), db.Objects.end(), [](const auto& a, const auto& b) {
        return SortsBefore(a.Schema, a.Name, b.Schema, b.Name);
    });
    std::stable_sort(db.Types.begin(), db.Types.end(), [](const auto& a, const auto& b) {
        return SortsBefore(a.Schema, a.Name, b.Schema, b.Name);
    });
    return db;
}

}

std::int64_t FixtureDatabase::ObjectCount() const
{
    std::int64_t count = Objects.size();
    for (const auto& block : Synthetic) count += block.Count;
    return count;
}

FixtureCatalog FixtureCatalog::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Could not read the fixture catalog %1: %2").arg(path, file.errorString()));
    return Parse(file.readAll());
}

FixtureCatalog FixtureCatalog::Parse(const QByteArray& json)
{
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonError(QStringLiteral("The fixture catalog is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!root.is_object()) throw JsonError(QStringLiteral("The fixture catalog must be a JSON object."));
    FixtureCatalog catalog;
    try {
        if (auto s = root.find("server"); s != root.end() && s->is_object()) {
            FixtureServer& server = catalog.Server;
            server.Raw = *s;
            server.ProductVersion = Text(*s, "productVersion", server.ProductVersion);
            server.Edition = Text(*s, "edition", server.Edition);
            server.EngineEdition = Number(*s, "engineEdition", server.EngineEdition);
            server.ProductLevel = Text(*s, "productLevel", server.ProductLevel);
            server.ServerName = Text(*s, "serverName", server.ServerName);
            server.Collation = Text(*s, "collation", server.Collation);
        }
        if (auto d = root.find("databases"); d != root.end() && d->is_array()) {
            int index = 0;
            for (const auto& db : *d) catalog.Databases.append(ReadDatabase(db, index++));
        }
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(QStringLiteral("The fixture catalog has a value of the wrong kind: %1").arg(QString::fromUtf8(e.what())));
    }
    return catalog;
}

const FixtureDatabase* FixtureCatalog::Find(const QString& database) const
{
    for (const auto& db : Databases)
        if (db.Name.compare(database, Qt::CaseInsensitive) == 0) return &db;
    return nullptr;
}

FixtureObject MakeSyntheticObject(const FixtureSynthetic& block, std::int64_t index, int firstObjectId)
{
    FixtureObject object;
    object.ObjectId = int(firstObjectId + index);
    object.Schema = block.Schema;
    object.Name = block.Prefix + QString::number(index + 1).rightJustified(7, u'0');
    object.Type = block.Type;
    object.Created = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    object.Modified = object.Created;
    if (block.Type == QLatin1String("U") || block.Type == QLatin1String("V")) {
        for (int c = 0; c < block.ColumnsPerTable; ++c) {
            FixtureColumn column;
            column.Name = QStringLiteral("Column%1").arg(c + 1);
            object.Columns.append(column);
        }
    }
    if (block.Type != QLatin1String("U") && block.CodeBytes > 0) {
        // Lines of plain T-SQL so that line splitting and matching have work to do.
        QString code = QStringLiteral("CREATE PROCEDURE [%1].[%2]\r\nAS\r\n").arg(object.Schema, object.Name);
        const QString line = QStringLiteral("    SELECT o.name, o.object_id FROM sys.objects AS o WHERE o.type = 'U'; -- %1\r\n")
                                 .arg(index % 9973);
        const qsizetype chars = qsizetype(block.CodeBytes / 2);
        code.reserve(chars + line.size());
        while (code.size() < chars) code += line;
        code.truncate(std::max<qsizetype>(chars, 1));
        object.Definition = code;
    }
    return object;
}

}
