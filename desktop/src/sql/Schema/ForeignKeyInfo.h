#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Quillfen::Sql::Schema {

// One foreign key declared by a table.
struct ForeignKeyInfo {
    QString Name;
    QStringList Columns;
    QString ReferencedSchema;
    QString ReferencedTable;
    // Pairwise with Columns.
    QStringList ReferencedColumns;
    // Such as "NO_ACTION" or "CASCADE".
    QString OnDelete;
    QString OnUpdate;
    bool IsDisabled = false;
    bool IsNotTrusted = false;

    QString ReferencedFullName() const { return ReferencedSchema + u'.' + ReferencedTable; }

    bool operator==(const ForeignKeyInfo&) const = default;
};

}
