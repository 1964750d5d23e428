#pragma once

#include "sql/Schema/DatabaseFile.h"
#include "sql/Schema/DatabaseOption.h"
#include "sql/Schema/ExtendedProperty.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// A database's own properties.
struct DatabaseProperties {
    // The script writers compare column collations with it.
    QString Collation;
    qint32 CompatibilityLevel = 0;
    QString RecoveryModel;
    QDateTime Created;
    std::optional<QString> Edition;
    std::optional<QString> ServiceObjective;
    std::optional<QString> Description;
    QList<DatabaseFile> Files;
    QList<ExtendedProperty> ExtendedProperties;
    QList<DatabaseOption> Options;

    bool operator==(const DatabaseProperties&) const = default;
};

}
