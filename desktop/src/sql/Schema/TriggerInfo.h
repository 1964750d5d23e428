#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user trigger, of a table, a view or the database itself.
struct TriggerInfo {
    // Nothing for a database trigger.
    std::optional<QString> Schema;
    QString Name;
    // Schema "." name of the table or view; nothing for a database trigger.
    std::optional<QString> Parent;
    QStringList Events;
    bool IsInsteadOf = false;
    bool IsDisabled = false;
    QDateTime Created;
    QDateTime Modified;
    std::optional<QString> Definition;
    std::optional<QString> Description;

    QString FullName() const { return Schema ? *Schema + u'.' + Name : Name; }

    bool operator==(const TriggerInfo&) const = default;
};

}
