#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace Quillfen::Tds {

// The pre-login message: what the client offers and what the server answers.
struct PreLogin {
    // Encryption values of the ENCRYPTION option.
    static constexpr std::uint8_t EncryptOff = 0x00;
    static constexpr std::uint8_t EncryptOn = 0x01;
    static constexpr std::uint8_t EncryptNotSupported = 0x02;
    static constexpr std::uint8_t EncryptRequired = 0x03;

    QByteArray Version = QByteArray::fromHex("000000000000");  // 4-byte version, 2-byte sub-build
    std::uint8_t Encryption = EncryptOn;
    QByteArray Instance;  // without its terminator
    std::optional<std::uint32_t> ThreadId = 0;
    std::optional<std::uint8_t> Mars = 0;
    // Sent only when the login will carry a federated-authentication token.
    std::optional<std::uint8_t> FedAuthRequired;

    QByteArray Encode() const;
    // Raises a protocol SqlServerError for a malformed answer.
    static PreLogin Decode(const QByteArray& payload);
};

}
