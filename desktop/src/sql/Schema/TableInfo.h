#pragma once

#include "sql/Schema/CheckConstraintInfo.h"
#include "sql/Schema/ColumnInfo.h"
#include "sql/Schema/EdgeConstraintInfo.h"
#include "sql/Schema/ExtendedProperty.h"
#include "sql/Schema/ExternalTableInfo.h"
#include "sql/Schema/ForeignKeyInfo.h"
#include "sql/Schema/IndexInfo.h"
#include "sql/Schema/TableKind.h"
#include "sql/Schema/TableSpace.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user table as the catalog reports it; texts unquoted.
struct TableInfo {
    QString Schema;
    QString Name;
    TableKind Kind = TableKind::Table;
    std::optional<QString> Description;
    QDateTime Created;
    QDateTime Modified;
    std::optional<QString> FileGroup;
    bool IsMemoryOptimized = false;
    QString TemporalType;
    // Schema "." name of a system-versioned table's history table.
    std::optional<QString> HistoryTable;
    std::optional<ExternalTableInfo> External;
    QList<ColumnInfo> Columns;
    // The primary key first, then the others by name.
    QList<IndexInfo> Indexes;
    QList<ForeignKeyInfo> ForeignKeys;
    QList<CheckConstraintInfo> CheckConstraints;
    QList<EdgeConstraintInfo> EdgeConstraints;
    QList<ExtendedProperty> ExtendedProperties;
    std::optional<TableSpace> Space;

    QString FullName() const { return Schema + u'.' + Name; }
    std::optional<IndexInfo> PrimaryKey() const
    {
        for (const IndexInfo& index : Indexes)
            if (index.IsPrimaryKey)
                return index;
        return std::nullopt;
    }

    bool operator==(const TableInfo&) const = default;
};

}
