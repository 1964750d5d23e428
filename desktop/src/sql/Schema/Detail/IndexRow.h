#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One index of a table as read; its columns come in other rows.
struct IndexRow {
    QString Name;
    QString Type;
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;
    bool IsDisabled = false;
    std::optional<QString> Filter;

    bool operator==(const IndexRow&) const = default;
};

}
