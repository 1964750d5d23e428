#pragma once

#include "sql/Schema/EdgeConnection.h"

#include <QList>
#include <QString>

namespace Quillfen::Sql::Schema {

// One edge constraint of an edge table.
struct EdgeConstraintInfo {
    QString Name;
    // One per clause, in clause order.
    QList<EdgeConnection> Connections;
    QString OnDelete;
    bool IsDisabled = false;

    bool operator==(const EdgeConstraintInfo&) const = default;
};

}
