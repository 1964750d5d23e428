#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// One column of an index; graph columns carry their pseudo-column name ("$node_id").
struct IndexColumn {
    QString Name;
    bool IsDescending = false;
    bool IsIncluded = false;

    bool operator==(const IndexColumn&) const = default;
};

}
