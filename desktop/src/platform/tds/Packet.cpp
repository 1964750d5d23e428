#include "platform/tds/Packet.h"

#include <algorithm>

namespace Quillfen::Tds::Packet {

QByteArray Frame(std::uint8_t type, const QByteArray& payload, int packetSize)
{
    const qsizetype room = std::max(packetSize, MinSize) - HeaderSize;
    QByteArray out;
    out.reserve(payload.size() + (payload.size() / room + 1) * HeaderSize);
    qsizetype offset = 0;
    std::uint8_t number = 1;
    do {
        const qsizetype chunk = std::min(room, payload.size() - offset);
        const bool last = offset + chunk >= payload.size();
        const int length = int(chunk) + HeaderSize;
        out.append(char(type));
        out.append(char(last ? EndOfMessage : 0));
        out.append(char(length >> 8));
        out.append(char(length & 0xFF));
        out.append('\0');
        out.append('\0');
        out.append(char(number++));
        out.append('\0');
        out.append(payload.constData() + offset, chunk);
        offset += chunk;
    } while (offset < payload.size());
    return out;
}

}
