#include "support/tds/ReplyStream.h"

#include <thread>

namespace Quillfen::Testing::Tds {

ReplyStream::ReplyStream(PacketChannel& channel, std::uint32_t packetSize)
    : channel_(channel), packetSize_(packetSize)
{
    buffer_.reserve(int(packetSize));
}

void ReplyStream::Append(const char* data, qsizetype size)
{
    const qsizetype room = qsizetype(packetSize_) - 8;
    while (size > 0) {
        // A full buffer waits until more arrives, so the last packet of a
        // message is never empty.
        if (buffer_.size() >= room) SendPacket(false);
        qsizetype take = std::min(size, room - buffer_.size());
        buffer_.append(data, take);
        data += take;
        size -= take;
    }
}

void ReplyStream::SendPacket(bool last)
{
    channel_.WritePacket(ReplyPacket, last ? 0x01 : 0x00, buffer_);
    buffer_.clear();
    if (!last) {
        if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
        Poll();
    }
}

void ReplyStream::Poll()
{
    while (auto packet = channel_.TryReadPacket()) {
        if (packet->Type == AttentionPacket) attention_ = true;
    }
}

void ReplyStream::FlushPartial()
{
    if (!buffer_.isEmpty()) SendPacket(false);
}

void ReplyStream::End()
{
    SendPacket(true);
}

}
