#pragma once

#include "sql/Schema/IndexColumn.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One index of a table (heaps are not indexes here).
struct IndexInfo {
    QString Name;
    // The catalog's type description, such as "CLUSTERED" or "NONCLUSTERED HASH".
    QString Type;
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;
    bool IsDisabled = false;
    std::optional<QString> Filter;
    // Key columns in key order, then included columns.
    QList<IndexColumn> Columns;

    QList<IndexColumn> KeyColumns() const;
    QList<IndexColumn> IncludedColumns() const;
    // Type starts with "CLUSTERED", case-sensitive: "NONCLUSTERED" is not.
    bool IsClustered() const { return Type.startsWith(QStringLiteral("CLUSTERED"), Qt::CaseSensitive); }

    bool operator==(const IndexInfo&) const = default;
};

inline QList<IndexColumn> IndexInfo::KeyColumns() const
{
    QList<IndexColumn> result;
    for (const IndexColumn& column : Columns)
        if (!column.IsIncluded)
            result.append(column);
    return result;
}

inline QList<IndexColumn> IndexInfo::IncludedColumns() const
{
    QList<IndexColumn> result;
    for (const IndexColumn& column : Columns)
        if (column.IsIncluded)
            result.append(column);
    return result;
}

}
