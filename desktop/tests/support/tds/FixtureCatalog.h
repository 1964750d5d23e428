#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace Quillfen::Testing::Tds {

// A column of a table, view or table type, as sys.columns describes it.
struct FixtureColumn {
    QString Name;
    QString TypeName = QStringLiteral("int");  // TYPE_NAME(user_type_id)
    int MaxLength = 4;                          // bytes, -1 for max
    int Precision = 10;
    int Scale = 0;
    bool IsNullable = true;
    bool IsIdentity = false;
    bool IsComputed = false;
    std::optional<QString> Collation;

    bool operator==(const FixtureColumn&) const = default;
};

// One row of sys.objects with its module and columns.
struct FixtureObject {
    int ObjectId = 0;
    QString Schema = QStringLiteral("dbo");
    QString Name;
    QString Type = QStringLiteral("U");          // sys.objects.type without blanks
    std::optional<QString> ParentSchema;          // triggers
    std::optional<QString> ParentName;
    QDateTime Created;
    QDateTime Modified;
    std::optional<QString> Definition;            // nothing: NULL in sys.sql_modules
    bool IsEncrypted = false;
    QList<FixtureColumn> Columns;
    std::optional<QString> BaseObjectName;  // synonyms: "[server].[db].[schema].[name]" as written
    std::optional<QString> Events;          // triggers: "INSERT,UPDATE"

    bool operator==(const FixtureObject&) const = default;
};

// A user-defined type (sys.types with is_user_defined = 1).
struct FixtureType {
    QString Schema = QStringLiteral("dbo");
    QString Name;
    QString BaseType = QStringLiteral("nvarchar");
    int MaxLength = 0;
    int Precision = 0;
    int Scale = 0;
    bool IsNullable = true;
    bool IsTableType = false;
    QList<FixtureColumn> Columns;  // table types

    bool operator==(const FixtureType&) const = default;
};

// Objects made on the fly rather than listed, for large catalogs: Count
// objects named "<Prefix>000001"... of one type, each with CodeBytes of code
// (views, procedures, functions) and ColumnsPerTable columns (tables).
struct FixtureSynthetic {
    QString Schema = QStringLiteral("dbo");
    QString Prefix = QStringLiteral("Generated");
    QString Type = QStringLiteral("P");
    std::int64_t Count = 0;
    std::int64_t CodeBytes = 0;
    int ColumnsPerTable = 0;

    bool operator==(const FixtureSynthetic&) const = default;
};

struct FixtureDatabase {
    QString Name;
    int DatabaseId = 5;
    int State = 0;  // 0 online
    int CompatibilityLevel = 160;
    QString RecoveryModel = QStringLiteral("FULL");
    QDateTime Created;
    QString Collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    QList<FixtureObject> Objects;  // sorted by schema, name on load
    QList<FixtureType> Types;      // sorted by schema, name on load
    QList<FixtureSynthetic> Synthetic;
    // The database's JSON as read, for answers added later that need more
    // than the members above.
    nlohmann::ordered_json Raw;

    // Listed and synthetic objects together.
    std::int64_t ObjectCount() const;
};

// Server-wide facts: SERVERPROPERTY values and the login's view of them.
struct FixtureServer {
    QString ProductVersion = QStringLiteral("16.0.4135.4");
    QString Edition = QStringLiteral("Developer Edition (64-bit)");
    int EngineEdition = 3;
    QString ProductLevel = QStringLiteral("RTM");
    QString ServerName = QStringLiteral("QUILLFEN-TEST");
    QString Collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    nlohmann::ordered_json Raw;
};

// The catalog the server answers catalog queries from. JSON form:
// {
//   "server": {"productVersion": "16.0.4135.4", "edition": "...", "engineEdition": 3,
//              "productLevel": "RTM", "serverName": "...", "collation": "..."},
//   "databases": [{
//     "name": "Sales", "databaseId": 5, "state": 0, "collation": "...",
//     "compatibilityLevel": 160, "recoveryModel": "FULL", "created": "2024-01-01T00:00:00",
//     "objects": [{"schema": "dbo", "name": "Orders", "type": "U", "objectId": 100,
//                  "created": "2024-01-02T03:04:05.123", "modified": "...",
//                  "parent": {"schema": "dbo", "name": "Orders"},   // triggers
//                  "definition": "CREATE ..." | null, "isEncrypted": false,
//                  "baseObject": "[dbo].[Orders]" (synonyms), "events": "INSERT" (triggers),
//                  "columns": [{"name": "Id", "type": "int", "maxLength": 4,
//                               "precision": 10, "scale": 0, "nullable": false,
//                               "identity": true, "computed": false, "collation": null}]}],
//     "types": [{"schema": "dbo", "name": "Phone", "baseType": "nvarchar", "maxLength": 40,
//                "precision": 0, "scale": 0, "nullable": true, "tableType": false, "columns": []}],
//     "synthetic": [{"schema": "dbo", "prefix": "Proc", "type": "P", "count": 200000,
//                    "codeBytes": 2500, "columnsPerTable": 0}],
//     "schemaRows": {"indexes": [[100, 1, "PK_Orders", "CLUSTERED", true, true, false, false, null]], ...}
//   }]
// }
// "schemaRows" gives the rows of any of the schema reader's 24 catalog result
// sets, each row a list of values in the order of the set's select list (dates
// as ISO 8601 text), in place of the rows made from "objects" and "types". Its
// keys, in result-set order: database, files, schemas, tables, columns, indexes,
// indexColumns, foreignKeys, foreignKeyColumns, checks, edgeConstraints, modules,
// moduleColumns, parameters, triggers, userTypes, sequences, synonyms, principals,
// roleMembers, permissions, dependencies, extendedProperties, spaces. A server's
// "edgeConstraints": false (the default below version 15) makes it a server
// without sys.edge_constraints.
// Every member except a database's and an object's "name" may be left out.
class FixtureCatalog {
public:
    // Throws Quillfen::JsonError (with line and column) or Quillfen::IoError.
    static FixtureCatalog Load(const QString& path);
    static FixtureCatalog Parse(const QByteArray& json);

    FixtureServer Server;
    QList<FixtureDatabase> Databases;

    // Case-insensitive, as the default collation compares names.
    const FixtureDatabase* Find(const QString& database) const;
};

// Generated object Index (0-based) of a synthetic block, the same every time.
FixtureObject MakeSyntheticObject(const FixtureSynthetic& block, std::int64_t index, int firstObjectId);

}
