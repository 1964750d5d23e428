#pragma once

#include "sql/Schema/ColumnInfo.h"
#include "sql/Schema/ExtendedProperty.h"
#include "sql/Schema/ParameterInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user procedure or function.
struct RoutineInfo {
    QString Schema;
    QString Name;
    // The catalog's type description, such as SQL_STORED_PROCEDURE.
    QString Kind;
    std::optional<QString> Description;
    QDateTime Created;
    QDateTime Modified;
    // Trimmed; nothing when encrypted or implemented in an assembly.
    std::optional<QString> Definition;
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    // "OWNER", a user's name, or nothing for EXECUTE AS CALLER.
    std::optional<QString> ExecuteAs;
    std::optional<QString> ReturnType;
    QList<ParameterInfo> Parameters;
    // A table-valued function's result columns.
    QList<ColumnInfo> Columns;
    QList<ExtendedProperty> ExtendedProperties;

    QString FullName() const { return Schema + u'.' + Name; }
    bool IsProcedure() const { return Kind.contains(QStringLiteral("PROCEDURE"), Qt::CaseSensitive); }

    bool operator==(const RoutineInfo&) const = default;
};

}
