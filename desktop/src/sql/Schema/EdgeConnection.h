#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// One clause of an edge constraint: the node tables an edge may connect.
struct EdgeConnection {
    QString FromSchema;
    QString FromTable;
    QString ToSchema;
    QString ToTable;

    QString FromFullName() const { return FromSchema + u'.' + FromTable; }
    QString ToFullName() const { return ToSchema + u'.' + ToTable; }

    bool operator==(const EdgeConnection&) const = default;
};

}
