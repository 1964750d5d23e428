#include "platform/keyring/SecretItemJson.h"

#include "foundation/Wipe.h"
#include "platform/keyring/SecretItem.h"

#include <QByteArray>

#include <string>

namespace Quillfen::Keyring {

nlohmann::json ReadJson(const SecretItem& item)
{
    QByteArray bytes = item.Read();
    if (bytes.isEmpty())
        return nlohmann::json::object();
    nlohmann::json value = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    Wipe(bytes);
    return value;
}

void WriteJson(SecretItem& item, const nlohmann::json& value)
{
    if (value.empty()) {
        item.Clear();
        return;
    }
    std::string text = value.dump();
    try {
        item.Write(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    } catch (...) {
        Wipe(text);
        throw;
    }
    Wipe(text);
}

}
