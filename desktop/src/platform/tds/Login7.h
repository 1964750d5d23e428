#pragma once

#include "platform/tds/SecretText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Quillfen::Tds {

// Everything a LOGIN7 message carries. The defaults are this client's: TDS 7.4, a
// missing database or language fails the login, and the ODBC flag, which makes the
// server's TEXTSIZE unlimited so that nvarchar(max) code arrives whole.
struct Login7 {
    static constexpr std::uint32_t Tds74 = 0x74000004;

    std::uint32_t TdsVersion = Tds74;
    std::uint32_t PacketSize = 8000;
    std::uint32_t ClientProgramVersion = 0x00000007;
    std::uint32_t ClientPid = 0;
    std::uint32_t ConnectionId = 0;
    std::uint8_t OptionFlags1 = 0xE0;  // use-database and language warnings, initial database fatal
    std::uint8_t OptionFlags2 = 0x03;  // initial language fatal, ODBC
    std::uint8_t TypeFlags = 0x00;
    std::uint8_t OptionFlags3 = 0x00;
    std::int32_t ClientTimeZone = 0;
    std::uint32_t ClientLcid = 0x00000409;
    QString HostName;
    QString UserName;
    SecretText Password;
    QString AppName;
    QString ServerName;
    QString ClientInterfaceName = QStringLiteral("Quillfen");
    QString Language;
    QString Database;
    QByteArray ClientId = QByteArray(6, '\0');
    // An SSPI/SPNEGO token for integrated sign-in; sets the integrated-security flag.
    QByteArray Sspi;
    // The feature-extension block (features and their 0xFF terminator); sets the
    // extension flag when not empty.
    QByteArray FeatureExtension;

    static constexpr std::uint8_t IntegratedSecurity = 0x80;
    static constexpr std::uint8_t ExtensionFlag = 0x10;

    // The message bytes. The password is scrambled as the protocol asks; the bytes
    // hold it, so the caller wipes them once sent.
    QByteArray Encode() const;
};

}
