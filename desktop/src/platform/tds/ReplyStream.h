#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace Quillfen::Tds {

// The bytes of one server reply, pulled packet by packet as the token reader needs
// them. Every read is checked against what has actually arrived: a reply that ends
// early is a protocol error, and buffers grow only with bytes received.
class ReplyStream {
public:
    // Appends the next packet's payload to the vector; returns false when that
    // packet ended the message.
    using Source = std::function<bool(std::vector<std::uint8_t>&)>;

    explicit ReplyStream(Source source) : source_(std::move(source)) {}

    // Makes count bytes available contiguously and gives a pointer to them; they stay
    // valid until the next call that reads.
    const std::uint8_t* Need(std::size_t count)
    {
        if (buffer_.size() - position_ < count)
            Pull(count);
        return buffer_.data() + position_;
    }
    void Skip(std::size_t count);
    // Appends count bytes to out, pulling packets as needed (for long values).
    void AppendTo(std::vector<std::uint8_t>& out, std::size_t count);

    std::uint8_t U8() { const std::uint8_t v = *Need(1); position_ += 1; return v; }
    std::uint16_t U16() { const std::uint8_t* p = Need(2); position_ += 2; return std::uint16_t(p[0] | (p[1] << 8)); }
    std::uint32_t U32()
    {
        const std::uint8_t* p = Need(4);
        position_ += 4;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    }
    std::uint64_t U64() { const std::uint64_t low = U32(); return low | (std::uint64_t(U32()) << 32); }

    // True when every byte of the reply has been read.
    bool AtEnd();
    bool MessageEnded() const { return ended_; }

private:
    void Pull(std::size_t count);
    // How many bytes lie buffered past the position, pulling a packet when none do.
    std::size_t Buffered();

    Source source_;
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    bool ended_ = false;
};

}
