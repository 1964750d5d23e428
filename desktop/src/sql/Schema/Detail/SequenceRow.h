#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One sequence as read.
struct SequenceRow {
    QString Schema;
    QString Name;
    QString Type;
    QString Start;
    QString Increment;
    QString Minimum;
    QString Maximum;
    bool IsCycling = false;
    std::optional<QString> Cache;

    bool operator==(const SequenceRow&) const = default;
};

}
