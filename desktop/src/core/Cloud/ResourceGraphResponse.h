#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace Quillfen::Core::Cloud {

// One page of Resource Graph results: its rows, each a JSON value of its own, and
// the token that asks for the next page (nothing on the last page).
struct ResourceGraphResponse {
    QList<nlohmann::ordered_json> Data;
    std::optional<QString> SkipToken;
};

}
