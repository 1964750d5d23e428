#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One view, procedure or function as read.
struct ModuleRow {
    QString Schema;
    QString Name;
    QString Kind;
    QDateTime Created;
    QDateTime Modified;
    std::optional<QString> Definition;
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    std::optional<QString> ExecuteAs;

    bool operator==(const ModuleRow&) const = default;
};

}
