#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user synonym.
struct SynonymInfo {
    QString Schema;
    QString Name;
    // The base object's name as the catalog stores it.
    QString Target;
    std::optional<QString> Description;

    QString FullName() const { return Schema + u'.' + Name; }

    bool operator==(const SynonymInfo&) const = default;
};

}
