#pragma once

#include "support/tds/PacketChannel.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>

namespace Quillfen::Testing::Tds {

// Streams one reply message: tokens are appended to a buffer that leaves as
// a packet whenever it fills the negotiated packet size, so a reply of any
// length needs one packet of memory. After each packet it looks for an
// ATTENTION from the client without waiting.
class ReplyStream {
public:
    ReplyStream(PacketChannel& channel, std::uint32_t packetSize);

    void Append(const QByteArray& bytes) { Append(bytes.constData(), bytes.size()); }
    void Append(const char* data, qsizetype size);
    // Sends what is buffered as the last packet of the message.
    void End();
    // Sends what is buffered as a packet that is not the last (to make a
    // client see part of a reply before a fault).
    void FlushPartial();

    bool AttentionArrived() const { return attention_; }
    // A pause after every packet, for slow streaming.
    void SetDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    std::uint32_t PacketSize() const { return packetSize_; }

private:
    void SendPacket(bool last);
    void Poll();

    PacketChannel& channel_;
    std::uint32_t packetSize_;
    QByteArray buffer_;
    bool attention_ = false;
    std::chrono::milliseconds delay_{0};
};

}
