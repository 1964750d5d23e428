#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One parameter of a procedure or function.
struct ParameterInfo {
    // With its leading at sign.
    QString Name;
    QString Type;
    bool IsOutput = false;
    bool IsReadOnly = false;
    std::optional<QString> Description;

    bool operator==(const ParameterInfo&) const = default;
};

}
