#pragma once

#include "sql/Schema/ColumnInfo.h"
#include "sql/Schema/ExtendedProperty.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user view.
struct ViewInfo {
    QString Schema;
    QString Name;
    std::optional<QString> Description;
    QDateTime Created;
    QDateTime Modified;
    // Trimmed; nothing when SQL Server hides it.
    std::optional<QString> Definition;
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    QList<ColumnInfo> Columns;
    QList<ExtendedProperty> ExtendedProperties;

    QString FullName() const { return Schema + u'.' + Name; }
    bool IsEncrypted() const { return !Definition.has_value(); }

    bool operator==(const ViewInfo&) const = default;
};

}
