#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// How a column encrypted with a column encryption key is protected.
struct ColumnEncryption {
    QString KeyName;
    // Empty when the catalog gives none.
    QString Type;
    // Empty when the catalog gives none.
    QString Algorithm;

    bool operator==(const ColumnEncryption&) const = default;
};

}
