#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// One extended property of a catalog object other than its description.
struct ExtendedProperty {
    QString Name;
    // The value as text of at most 4,000 characters; empty when the value is NULL.
    QString Value;

    bool operator==(const ExtendedProperty&) const = default;
};

}
