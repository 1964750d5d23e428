#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One user-defined type as read.
struct UserTypeRow {
    QString Schema;
    QString Name;
    bool IsTableType = false;
    // Nothing for a table type, and for a type implemented in an assembly.
    std::optional<QString> BaseType;
    bool Nullable = false;
    std::optional<qint32> TableObjectId;

    bool operator==(const UserTypeRow&) const = default;
};

}
