#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One parameter, or a scalar function's return value (empty name).
struct ParameterRow {
    QString Name;
    QString Type;
    bool IsOutput = false;
    bool IsReadOnly = false;

    bool operator==(const ParameterRow&) const = default;
};

}
