#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace Quillfen::Testing::Tds {

// The peer went away, the server is stopping, or the connection was dropped
// on purpose: the session ends quietly.
class ChannelClosed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum PacketType : std::uint8_t {
    SqlBatchPacket = 0x01,
    RpcPacket = 0x03,
    ReplyPacket = 0x04,
    AttentionPacket = 0x06,
    FedAuthTokenPacket = 0x08,
    Login7Packet = 0x10,
    SspiPacket = 0x11,
    PreloginPacket = 0x12,
};

struct Packet {
    std::uint8_t Type = 0;
    std::uint8_t Status = 0;
    QByteArray Data;
    bool IsLast() const { return Status & 0x01; }
};

struct Message {
    std::uint8_t Type = 0;
    QByteArray Data;
};

// One client socket: TDS packet framing over plain TCP or over TLS whose
// handshake travels inside PRELOGIN packets. TLS runs on memory BIOs so that
// every wait is a poll that also watches the server's stop flag.
class PacketChannel {
public:
    PacketChannel(int fd, const std::atomic<bool>& stop);
    ~PacketChannel();
    PacketChannel(const PacketChannel&) = delete;
    PacketChannel& operator=(const PacketChannel&) = delete;

    // Runs the server side of the handshake wrapped in PRELOGIN packets,
    // then encrypts everything after it.
    void AcceptTls(SSL_CTX* context);
    // Goes back to plain TCP (TLS for the login only).
    void DropTls();
    bool Encrypted() const { return ssl_ != nullptr && !wrapping_; }

    Packet ReadPacket();
    // A packet if one has fully arrived, without waiting.
    std::optional<Packet> TryReadPacket();
    // Packets up to the one marked last; bounded by maxBytes.
    Message ReadMessage(int maxBytes);
    // Waits up to timeout for the next packet; nothing when none came.
    std::optional<Packet> WaitPacket(std::chrono::milliseconds timeout);

    void WritePacket(std::uint8_t type, std::uint8_t status, const QByteArray& data);
    // Sends the bytes as they are (a malformed packet, for faults).
    void WriteRaw(const QByteArray& bytes);
    void Close();
    // Ends the connection for the peer but keeps the descriptor until Close,
    // so its number cannot be reused while the server still lists it.
    void Shutdown();

private:
    void SendBytes(const char* data, qsizetype size);
    // Reads what the socket has into the plain buffer; waits up to timeout
    // (negative: until data, stop or close). Returns false on time-out.
    bool Fill(std::chrono::milliseconds timeout);
    bool RecvSome(std::chrono::milliseconds timeout, QByteArray& into);
    void FlushTls();
    std::optional<Packet> TakePacket();

    int fd_;
    const std::atomic<bool>& stop_;
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;   // network to TLS
    BIO* out_ = nullptr;  // TLS to network
    bool wrapping_ = false;
    std::uint8_t packetId_ = 1;
    QByteArray plain_;
};

}
