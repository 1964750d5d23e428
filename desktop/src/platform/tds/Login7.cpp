#include "platform/tds/Login7.h"

#include <vector>

namespace Quillfen::Tds {

namespace {

void PutU16(QByteArray& out, qsizetype at, std::uint32_t value)
{
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}

void PutU32(QByteArray& out, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}

void AppendUtf16(QByteArray& out, const QString& text)
{
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

}

QByteArray Login7::Encode() const
{
    constexpr qsizetype FixedSize = 94;
    QByteArray out(FixedSize, '\0');
    // Room for everything at once: a reallocation would leave a copy of the
    // scrambled password behind in freed memory.
    out.reserve(FixedSize
                + 2 * (HostName.size() + UserName.size() + Password.Size() + AppName.size() + ServerName.size()
                       + ClientInterfaceName.size() + Language.size() + Database.size())
                + Sspi.size() + FeatureExtension.size() + 4);
    std::uint8_t flags2 = OptionFlags2;
    if (!Sspi.isEmpty())
        flags2 |= IntegratedSecurity;
    std::uint8_t flags3 = OptionFlags3;
    if (!FeatureExtension.isEmpty())
        flags3 |= ExtensionFlag;

    PutU32(out, 4, TdsVersion);
    PutU32(out, 8, PacketSize);
    PutU32(out, 12, ClientProgramVersion);
    PutU32(out, 16, ClientPid);
    PutU32(out, 20, ConnectionId);
    out[24] = char(OptionFlags1);
    out[25] = char(flags2);
    out[26] = char(TypeFlags);
    out[27] = char(flags3);
    PutU32(out, 28, std::uint32_t(ClientTimeZone));
    PutU32(out, 32, ClientLcid);

    // Offset/length pairs in the fixed part, each pointing into the data after it.
    const auto text = [&](qsizetype slot, const QString& value) {
        PutU16(out, slot, std::uint32_t(out.size()));
        PutU16(out, slot + 2, std::uint32_t(value.size()));
        AppendUtf16(out, value);
    };
    text(36, HostName);
    text(40, UserName);
    // The password: each byte's nibbles swapped, then XOR 0xA5.
    PutU16(out, 44, std::uint32_t(out.size()));
    PutU16(out, 46, std::uint32_t(Password.Size()));
    const char16_t* units = Password.Units();
    for (qsizetype i = 0; i < Password.Size(); ++i) {
        for (int half = 0; half < 2; ++half) {
            const std::uint8_t b = half == 0 ? std::uint8_t(units[i] & 0xFF) : std::uint8_t(units[i] >> 8);
            out.append(char((((b << 4) | (b >> 4)) & 0xFF) ^ 0xA5));
        }
    }
    text(48, AppName);
    text(52, ServerName);
    // ibExtension points at a DWORD offset of the feature block, placed after all
    // other data.
    const qsizetype extensionSlot = out.size();
    PutU16(out, 56, std::uint32_t(extensionSlot));
    PutU16(out, 58, FeatureExtension.isEmpty() ? 0 : 4);
    if (!FeatureExtension.isEmpty())
        out.append(QByteArray(4, '\0'));
    text(60, ClientInterfaceName);
    text(64, Language);
    text(68, Database);
    for (int i = 0; i < 6; ++i)
        out[72 + i] = i < ClientId.size() ? ClientId[i] : '\0';
    PutU16(out, 78, std::uint32_t(out.size()));
    PutU16(out, 80, std::uint32_t(Sspi.size() < 0xFFFF ? Sspi.size() : 0xFFFF));
    out.append(Sspi);
    text(82, QString());  // AtchDBFile
    text(86, QString());  // ChangePassword
    PutU32(out, 90, Sspi.size() >= 0xFFFF ? std::uint32_t(Sspi.size()) : 0);
    if (!FeatureExtension.isEmpty()) {
        PutU32(out, extensionSlot, std::uint32_t(out.size()));
        out.append(FeatureExtension);
    }
    PutU32(out, 0, std::uint32_t(out.size()));
    return out;
}

}
