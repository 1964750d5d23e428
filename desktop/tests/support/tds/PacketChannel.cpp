#include "support/tds/PacketChannel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Quillfen::Testing::Tds {

namespace {
constexpr int HeaderSize = 8;
constexpr std::chrono::milliseconds Slice{50};
// A client packet is at most 32767 bytes; anything larger is refused.
constexpr int MaxPacket = 32768;
}

PacketChannel::PacketChannel(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

PacketChannel::~PacketChannel()
{
    Close();
}

void PacketChannel::Close()
{
    if (ssl_) {
        SSL_free(ssl_);  // frees both BIOs
        ssl_ = nullptr;
        in_ = out_ = nullptr;
    }
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
}

void PacketChannel::Shutdown()
{
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void PacketChannel::SendBytes(const char* data, qsizetype size)
{
    qsizetype sent = 0;
    while (sent < size) {
        if (fd_ < 0 || stop_.load()) throw ChannelClosed("closed");
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, int(Slice.count()));
        if (r < 0 && errno != EINTR) throw ChannelClosed("poll failed");
        if (r <= 0) continue;
        ssize_t n = ::send(fd_, data + sent, size_t(size - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            throw ChannelClosed("send failed");
        }
        sent += n;
    }
}

bool PacketChannel::RecvSome(std::chrono::milliseconds timeout, QByteArray& into)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (fd_ < 0 || stop_.load()) throw ChannelClosed("closed");
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int wait = timeout.count() < 0 ? int(Slice.count()) : int(std::clamp<long long>(left.count(), 0, Slice.count()));
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR) throw ChannelClosed("poll failed");
        if (r > 0) {
            char buffer[16384];
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) throw ChannelClosed("peer closed");
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) throw ChannelClosed("recv failed");
            } else {
                into.append(buffer, n);
                return true;
            }
        }
        if (timeout.count() >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

bool PacketChannel::Fill(std::chrono::milliseconds timeout)
{
    if (!ssl_ || wrapping_) return RecvSome(timeout, plain_);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        char buffer[16384];
        int n = SSL_read(ssl_, buffer, sizeof buffer);
        if (n > 0) {
            plain_.append(buffer, n);
            return true;
        }
        int error = SSL_get_error(ssl_, n);
        if (error != SSL_ERROR_WANT_READ) throw ChannelClosed("TLS read failed");
        QByteArray wire;
        auto left = timeout.count() < 0 ? timeout
                                        : std::max(std::chrono::milliseconds(0),
                                                   std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (!RecvSome(left, wire)) return false;
        BIO_write(in_, wire.constData(), int(wire.size()));
    }
}

std::optional<Packet> PacketChannel::TakePacket()
{
    if (plain_.size() < HeaderSize) return std::nullopt;
    int length = (std::uint8_t(plain_[2]) << 8) | std::uint8_t(plain_[3]);
    if (length < HeaderSize || length > MaxPacket) throw ChannelClosed("bad packet length");
    if (plain_.size() < length) return std::nullopt;
    Packet packet;
    packet.Type = std::uint8_t(plain_[0]);
    packet.Status = std::uint8_t(plain_[1]);
    packet.Data = plain_.mid(HeaderSize, length - HeaderSize);
    plain_.remove(0, length);
    return packet;
}

Packet PacketChannel::ReadPacket()
{
    while (true) {
        if (auto packet = TakePacket()) return *packet;
        Fill(std::chrono::milliseconds(-1));
    }
}

std::optional<Packet> PacketChannel::WaitPacket(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto packet = TakePacket()) return packet;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        Fill(left);
    }
}

std::optional<Packet> PacketChannel::TryReadPacket()
{
    if (auto packet = TakePacket()) return packet;
    Fill(std::chrono::milliseconds(0));
    return TakePacket();
}

Message PacketChannel::ReadMessage(int maxBytes)
{
    Message message;
    for (bool first = true;; first = false) {
        Packet packet = ReadPacket();
        if (first) message.Type = packet.Type;
        if (message.Data.size() + packet.Data.size() > maxBytes) throw ChannelClosed("message too large");
        message.Data.append(packet.Data);
        if (packet.IsLast() || packet.Type == AttentionPacket) return message;
    }
}

void PacketChannel::WritePacket(std::uint8_t type, std::uint8_t status, const QByteArray& data)
{
    QByteArray packet;
    packet.reserve(HeaderSize + data.size());
    int length = HeaderSize + int(data.size());
    packet.append(char(type));
    packet.append(char(status));
    packet.append(char(length >> 8));
    packet.append(char(length & 0xFF));
    packet.append('\0');
    packet.append('\0');
    packet.append(char(packetId_));
    packet.append('\0');
    packet.append(data);
    packetId_ = std::uint8_t(packetId_ + 1);
    WriteRaw(packet);
}

void PacketChannel::WriteRaw(const QByteArray& bytes)
{
    if (ssl_ && !wrapping_) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            int n = SSL_write(ssl_, bytes.constData() + done, int(std::min<qsizetype>(bytes.size() - done, 16384)));
            if (n <= 0) throw ChannelClosed("TLS write failed");
            done += n;
            FlushTls();
        }
        return;
    }
    SendBytes(bytes.constData(), bytes.size());
}

void PacketChannel::FlushTls()
{
    char buffer[16384];
    while (BIO_ctrl_pending(out_) > 0) {
        int n = BIO_read(out_, buffer, sizeof buffer);
        if (n <= 0) break;
        SendBytes(buffer, n);
    }
}

void PacketChannel::AcceptTls(SSL_CTX* context)
{
    ssl_ = SSL_new(context);
    if (!ssl_) throw ChannelClosed("no TLS session");
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(in_, -1);
    BIO_set_mem_eof_return(out_, -1);
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_accept_state(ssl_);
    wrapping_ = true;
    for (int round = 0; round < 64; ++round) {
        int r = SSL_do_handshake(ssl_);
        // The server's flight goes back inside PRELOGIN packets, split to
        // the pre-login packet size.
        QByteArray flight;
        char buffer[16384];
        while (BIO_ctrl_pending(out_) > 0) {
            int n = BIO_read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            flight.append(buffer, n);
        }
        for (qsizetype at = 0; at < flight.size(); at += 4096 - HeaderSize) {
            bool last = at + (4096 - HeaderSize) >= flight.size();
            WritePacket(PreloginPacket, last ? 0x01 : 0x00, flight.mid(at, 4096 - HeaderSize));
        }
        if (r == 1) {
            wrapping_ = false;
            return;
        }
        if (SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ) {
            ERR_clear_error();
            throw ChannelClosed("TLS handshake failed");
        }
        Packet packet = ReadPacket();
        if (packet.Type != PreloginPacket) throw ChannelClosed("handshake outside PRELOGIN");
        BIO_write(in_, packet.Data.constData(), int(packet.Data.size()));
    }
    throw ChannelClosed("handshake did not end");
}

void PacketChannel::DropTls()
{
    if (!ssl_) return;
    SSL_free(ssl_);
    ssl_ = nullptr;
    in_ = out_ = nullptr;
}

}
