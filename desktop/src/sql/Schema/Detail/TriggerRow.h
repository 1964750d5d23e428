#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One trigger as read; its events joined by ",".
struct TriggerRow {
    std::optional<QString> Schema;
    QString Name;
    std::optional<QString> Parent;
    bool IsInsteadOf = false;
    bool IsDisabled = false;
    QDateTime Created;
    QDateTime Modified;
    std::optional<QString> Definition;
    std::optional<QString> Events;

    bool operator==(const TriggerRow&) const = default;
};

}
