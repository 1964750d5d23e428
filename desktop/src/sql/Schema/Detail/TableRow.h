#pragma once

#include "sql/Schema/ExternalTableInfo.h"
#include "sql/Schema/TableKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One user table as read; its columns, indexes and keys come in other rows.
struct TableRow {
    QString Schema;
    QString Name;
    TableKind Kind = TableKind::Table;
    QDateTime Created;
    QDateTime Modified;
    std::optional<QString> FileGroup;
    bool IsMemoryOptimized = false;
    QString TemporalType;
    std::optional<QString> HistoryTable;
    std::optional<ExternalTableInfo> External;

    bool operator==(const TableRow&) const = default;
};

}
