#include "platform/tds/PreLogin.h"

#include "platform/tds/WireError.h"

#include <vector>

namespace Quillfen::Tds {

namespace {

constexpr std::uint8_t OptionVersion = 0x00;
constexpr std::uint8_t OptionEncryption = 0x01;
constexpr std::uint8_t OptionInstance = 0x02;
constexpr std::uint8_t OptionThreadId = 0x03;
constexpr std::uint8_t OptionMars = 0x04;
constexpr std::uint8_t OptionFedAuthRequired = 0x06;
constexpr std::uint8_t Terminator = 0xFF;

struct Option {
    std::uint8_t Token;
    QByteArray Data;
};

}

QByteArray PreLogin::Encode() const
{
    std::vector<Option> options;
    options.push_back({OptionVersion, Version});
    options.push_back({OptionEncryption, QByteArray(1, char(Encryption))});
    options.push_back({OptionInstance, Instance + QByteArray(1, '\0')});
    if (ThreadId) {
        QByteArray id(4, '\0');
        // The sample clients write their thread id in the machine's own order.
        for (int i = 0; i < 4; ++i)
            id[i] = char((*ThreadId >> (8 * i)) & 0xFF);
        options.push_back({OptionThreadId, id});
    }
    if (Mars)
        options.push_back({OptionMars, QByteArray(1, char(*Mars))});
    if (FedAuthRequired)
        options.push_back({OptionFedAuthRequired, QByteArray(1, char(*FedAuthRequired))});

    QByteArray out;
    int offset = int(options.size()) * 5 + 1;
    for (const Option& option : options) {
        out.append(char(option.Token));
        out.append(char(offset >> 8));
        out.append(char(offset & 0xFF));
        out.append(char(option.Data.size() >> 8));
        out.append(char(option.Data.size() & 0xFF));
        offset += int(option.Data.size());
    }
    out.append(char(Terminator));
    for (const Option& option : options)
        out.append(option.Data);
    return out;
}

PreLogin PreLogin::Decode(const QByteArray& payload)
{
    PreLogin result;
    result.ThreadId.reset();
    result.Mars.reset();
    bool sawEncryption = false;
    const auto byteAt = [&](qsizetype i) { return std::uint8_t(payload[i]); };
    // Each option header is five bytes; a payload can hold only so many.
    for (qsizetype at = 0;; at += 5) {
        if (at >= payload.size())
            ThrowProtocolError(QStringLiteral("the pre-login answer has no terminator"));
        const std::uint8_t token = byteAt(at);
        if (token == Terminator)
            break;
        if (at + 5 > payload.size())
            ThrowProtocolError(QStringLiteral("a pre-login option is cut off"));
        const qsizetype offset = (qsizetype(byteAt(at + 1)) << 8) | byteAt(at + 2);
        const qsizetype length = (qsizetype(byteAt(at + 3)) << 8) | byteAt(at + 4);
        if (offset + length > payload.size())
            ThrowProtocolError(QStringLiteral("a pre-login option lies outside the message"));
        const QByteArray data = payload.mid(offset, length);
        switch (token) {
        case OptionVersion:
            result.Version = data;
            break;
        case OptionEncryption:
            if (length < 1)
                ThrowProtocolError(QStringLiteral("the encryption option is empty"));
            result.Encryption = std::uint8_t(data[0]);
            sawEncryption = true;
            break;
        case OptionInstance:
            result.Instance = data.left(data.indexOf('\0') < 0 ? data.size() : data.indexOf('\0'));
            break;
        case OptionMars:
            if (length >= 1)
                result.Mars = std::uint8_t(data[0]);
            break;
        case OptionFedAuthRequired:
            if (length >= 1)
                result.FedAuthRequired = std::uint8_t(data[0]);
            break;
        default:
            break;  // options this client does not use
        }
    }
    if (!sawEncryption)
        ThrowProtocolError(QStringLiteral("the pre-login answer has no encryption option"));
    return result;
}

}
