#pragma once

// Small builders for the records the script tests feed the writers.

#include "sql/Schema/TableInfo.h"

namespace Quillfen::Sql::Schema::Testing {

inline ColumnInfo Column(const QString& name, const QString& type, bool nullable = false)
{
    ColumnInfo column;
    column.Name = name;
    column.Type = type;
    column.Nullable = nullable;
    column.BaseType = type;
    return column;
}

inline IndexInfo Index(const QString& name, const QString& type, QList<IndexColumn> columns)
{
    IndexInfo index;
    index.Name = name;
    index.Type = type;
    index.Columns = std::move(columns);
    return index;
}

inline IndexInfo Key(const QString& name, const QString& type, QList<IndexColumn> columns)
{
    IndexInfo index = Index(name, type, std::move(columns));
    index.IsPrimaryKey = true;
    index.IsUnique = true;
    return index;
}

inline TableInfo Table(const QString& schema, const QString& name, QList<ColumnInfo> columns = {})
{
    TableInfo table;
    table.Schema = schema;
    table.Name = name;
    table.TemporalType = "NON_TEMPORAL_TABLE";
    table.Columns = std::move(columns);
    return table;
}

inline ForeignKeyInfo ForeignKey(const QString& name, QStringList columns, const QString& schema, const QString& table,
                                 QStringList referenced, const QString& onDelete = "NO_ACTION",
                                 const QString& onUpdate = "NO_ACTION")
{
    ForeignKeyInfo key;
    key.Name = name;
    key.Columns = std::move(columns);
    key.ReferencedSchema = schema;
    key.ReferencedTable = table;
    key.ReferencedColumns = std::move(referenced);
    key.OnDelete = onDelete;
    key.OnUpdate = onUpdate;
    return key;
}

}
