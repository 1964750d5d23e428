#pragma once

#include <nlohmann/json.hpp>

namespace Quillfen::Keyring {

class SecretItem;

// An item's bytes as one compact UTF-8 JSON value. The bytes are wiped from
// memory once used, and nothing that could quote them (the parser's messages)
// leaves these functions.

// The item's JSON: an empty object when there is no item, a discarded value
// (is_discarded()) when its bytes are not JSON. Raises KeyringError when the
// item cannot be read.
nlohmann::json ReadJson(const SecretItem& item);

// Stores the value, or removes the item when the value is empty (an empty object
// or array, or null). Raises KeyringError when the item cannot be changed.
void WriteJson(SecretItem& item, const nlohmann::json& value);

}
