#pragma once

#include "sql/Schema/ExtendedProperty.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One schema of a database.
struct SchemaInfo {
    QString Name;
    // The name of the principal that owns the schema.
    QString Owner;
    std::optional<QString> Description;
    QList<ExtendedProperty> ExtendedProperties;

    bool operator==(const SchemaInfo&) const = default;
};

}
