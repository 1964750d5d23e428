#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// One database option by its display name, such as "Auto close" = "OFF".
struct DatabaseOption {
    QString Name;
    // "ON" or "OFF" for a switch; the catalog's value as invariant text otherwise.
    QString Value;

    bool operator==(const DatabaseOption&) const = default;
};

}
