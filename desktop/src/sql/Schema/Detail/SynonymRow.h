#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One synonym as read.
struct SynonymRow {
    QString Schema;
    QString Name;
    QString Target;

    bool operator==(const SynonymRow&) const = default;
};

}
