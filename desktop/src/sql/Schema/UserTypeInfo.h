#pragma once

#include "sql/Schema/ColumnInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user-defined type: an alias type, a table type or a type implemented in an
// assembly.
struct UserTypeInfo {
    QString Schema;
    QString Name;
    bool IsTableType = false;
    // The formatted system base type of an alias type; nothing for a table type and
    // for a type implemented in an assembly, which has no system base type.
    std::optional<QString> BaseType;
    bool Nullable = false;
    // A table type's columns.
    QList<ColumnInfo> Columns;
    std::optional<QString> Description;

    QString FullName() const { return Schema + u'.' + Name; }

    bool operator==(const UserTypeInfo&) const = default;
};

}
