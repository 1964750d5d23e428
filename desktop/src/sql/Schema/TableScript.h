#pragma once

#include "sql/Schema/ColumnInfo.h"
#include "sql/Schema/TableInfo.h"

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// Writes the T-SQL that recreates a table's shape: the table, then disabled
// constraints, foreign keys and indexes, each statement followed by a "GO" line,
// LF line ends. What it does not express is named in "-- " comment lines.
class TableScript {
public:
    // A column whose collation equals the database collation (ordinal, ignoring
    // case) is written without one; a missing database collation equals none.
    static QString Create(const TableInfo& table, const std::optional<QString>& databaseCollation);

    // One column definition, without indentation or line end.
    static QString ColumnLine(const ColumnInfo& column, const std::optional<QString>& databaseCollation);
    // [schema].[name], each "]" doubled.
    static QString QuoteName(const QString& schema, const QString& name);
    // [name], each "]" doubled.
    static QString Quote(const QString& name);
};

}
