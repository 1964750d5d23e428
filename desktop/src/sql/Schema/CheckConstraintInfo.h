#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One check constraint of a table.
struct CheckConstraintInfo {
    QString Name;
    // Nothing for a table-level constraint.
    std::optional<QString> Column;
    QString Definition;
    bool IsDisabled = false;

    bool operator==(const CheckConstraintInfo&) const = default;
};

}
