#pragma once

#include "sql/Schema/ColumnEncryption.h"
#include "sql/Schema/ExtendedProperty.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One column of a table, view, table-valued function or table type. Columns other
// than a table's carry only Name, Type, Nullable, IsIdentity, Collation, Description
// and ExtendedProperties.
struct ColumnInfo {
    QString Name;
    // Such as nvarchar(50), decimal(18,2), or schema.name for a user-defined type.
    QString Type;
    bool Nullable = false;
    bool IsIdentity = false;
    std::optional<QString> IdentitySeed;
    std::optional<QString> IdentityIncrement;
    // A computed column's expression, parentheses included.
    std::optional<QString> Computed;
    bool IsPersisted = false;
    std::optional<QString> DefaultName;
    // The default constraint's expression, parentheses included.
    std::optional<QString> Default;
    std::optional<QString> Collation;
    bool IsRowGuid = false;
    bool IsSparse = false;
    std::optional<QString> Description;
    QList<ExtendedProperty> ExtendedProperties;
    std::optional<QString> MaskingFunction;
    std::optional<ColumnEncryption> Encryption;
    // The system base type of an alias-typed table column; Type for other table columns.
    std::optional<QString> BaseType;
    std::optional<QString> GeneratedAlways;

    bool operator==(const ColumnInfo&) const = default;
};

}
