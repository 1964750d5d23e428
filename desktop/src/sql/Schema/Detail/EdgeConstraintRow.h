#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One edge constraint as read from its first clause.
struct EdgeConstraintRow {
    QString Name;
    QString OnDelete;
    bool IsDisabled = false;

    bool operator==(const EdgeConstraintRow&) const = default;
};

}
