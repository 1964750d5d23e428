#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One permission granted to or denied a principal.
struct PermissionInfo {
    QString Grantee;
    QString Permission;
    // Such as "GRANT" or "DENY".
    QString State;
    QString Class;
    // Schema "." object, a schema's name, or nothing for the database.
    std::optional<QString> Target;
    std::optional<QString> Column;

    bool operator==(const PermissionInfo&) const = default;
};

}
