#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One user sequence; its numbers as text of at most 40 characters.
struct SequenceInfo {
    QString Schema;
    QString Name;
    // The type's name without length or precision, such as bigint.
    QString Type;
    QString Start;
    QString Increment;
    QString Minimum;
    QString Maximum;
    bool IsCycling = false;
    // "NO CACHE", the cache size in digits, or nothing for the server's default.
    std::optional<QString> Cache;
    std::optional<QString> Description;

    QString FullName() const { return Schema + u'.' + Name; }

    bool operator==(const SequenceInfo&) const = default;
};

}
