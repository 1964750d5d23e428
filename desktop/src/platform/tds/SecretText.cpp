#include "platform/tds/SecretText.h"

#include <openssl/crypto.h>

#include <vector>

namespace Quillfen::Tds {

struct SecretText::Buffer {
    std::vector<char16_t> Units;
    ~Buffer()
    {
        // A plain loop could be removed by the optimiser as a dead store.
        if (!Units.empty())
            OPENSSL_cleanse(Units.data(), Units.size() * sizeof(char16_t));
    }
};

SecretText::SecretText(const QString& text) : buffer_(std::make_shared<Buffer>())
{
    buffer_->Units.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text)
        buffer_->Units.push_back(c.unicode());
}

bool SecretText::IsEmpty() const
{
    return !buffer_ || buffer_->Units.empty();
}

const char16_t* SecretText::Units() const
{
    static const char16_t empty = 0;
    return IsEmpty() ? &empty : buffer_->Units.data();
}

void SecretText::Wipe()
{
    if (!buffer_ || buffer_->Units.empty())
        return;
    OPENSSL_cleanse(buffer_->Units.data(), buffer_->Units.size() * sizeof(char16_t));
    // clear() keeps the (now zeroed) allocation, so nothing of it is freed unwiped.
    buffer_->Units.clear();
}

qsizetype SecretText::Size() const
{
    return buffer_ ? static_cast<qsizetype>(buffer_->Units.size()) : 0;
}

}
