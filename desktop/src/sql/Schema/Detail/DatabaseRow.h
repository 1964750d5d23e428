#pragma once

#include "sql/Schema/DatabaseOption.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// The database itself and its options, from the first result set.
struct DatabaseRow {
    QString Name;
    QString Collation;
    quint8 CompatibilityLevel = 0;
    QString RecoveryModel;
    QDateTime Created;
    std::optional<QString> Edition;
    std::optional<QString> ServiceObjective;
    QList<DatabaseOption> Options;

    bool operator==(const DatabaseRow&) const = default;
};

}
