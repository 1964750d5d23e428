#include "platform/tds/PacketChannel.h"

#include "platform/tds/Packet.h"
#include "platform/tds/WireError.h"

#include <openssl/crypto.h>

#include <cstring>

namespace Quillfen::Tds {

namespace {
constexpr std::size_t ReadChunk = 16 * 1024;
}

PacketChannel::PacketChannel(std::unique_ptr<Socket> socket) : socket_(std::move(socket)), scratch_(ReadChunk) {}

void PacketChannel::Close()
{
    if (socket_)
        socket_->Close();
}

void PacketChannel::Write(const QByteArray& bytes, Deadline deadline, const std::stop_token& stop)
{
    socket_->WriteAll(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
                      deadline, stop);
}

void PacketChannel::ReadRaw(std::uint8_t* data, std::size_t size, Deadline deadline, const std::stop_token& stop)
{
    std::size_t got = 0;
    while (got < size)
        got += socket_->ReadSome(data + got, size - got, deadline, stop);
}

void PacketChannel::StartTls(std::unique_ptr<TlsSession> tls, Deadline deadline, std::stop_token stop)
{
    tls_ = std::move(tls);
    std::vector<std::uint8_t> payload;
    // A handshake is a handful of round trips; a server that keeps it going longer
    // is not a SQL Server.
    for (int round = 0; round < 64; ++round) {
        const bool done = tls_->Handshake();
        const QByteArray out = tls_->TakeOutgoing();
        if (!out.isEmpty())
            Write(Packet::Frame(Packet::PreLogin, out, packetSize_), deadline, stop);
        if (done) {
            encrypted_ = true;
            return;
        }
        // The server's handshake records arrive inside one pre-login message.
        payload.clear();
        ReceivedPacket packet;
        do {
            packet = ReadPacket(payload, deadline, stop);
            if (packet.Type != Packet::PreLogin && packet.Type != Packet::TabularResult)
                ThrowProtocolError(QStringLiteral("unexpected packet during the TLS handshake"));
        } while (!packet.EndOfMessage);
        tls_->PutIncoming(payload.data(), payload.size());
    }
    ThrowProtocolError(QStringLiteral("the TLS handshake did not end"));
}

void PacketChannel::SendMessage(std::uint8_t type, const QByteArray& payload, Deadline deadline, std::stop_token stop,
                                bool secret)
{
    QByteArray framed = Packet::Frame(type, payload, packetSize_);
    if (!encrypted_) {
        if (secret)
            ThrowConnectionError(QStringLiteral("A login is never sent unencrypted."));
        Write(framed, deadline, stop);
        return;
    }
    tls_->Encrypt(reinterpret_cast<const std::uint8_t*>(framed.constData()), static_cast<std::size_t>(framed.size()));
    if (secret)
        OPENSSL_cleanse(framed.data(), std::size_t(framed.size()));
    Write(tls_->TakeOutgoing(), deadline, stop);
}

void PacketChannel::Fill(std::size_t count, Deadline deadline, const std::stop_token& stop)
{
    while (plain_.size() - plainStart_ < count) {
        if (plainStart_ > 0) {
            plain_.erase(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(plainStart_));
            plainStart_ = 0;
        }
        const std::size_t decrypted = tls_->Decrypt(scratch_.data(), scratch_.size());
        if (decrypted > 0) {
            plain_.insert(plain_.end(), scratch_.data(), scratch_.data() + decrypted);
            continue;
        }
        const QByteArray reply = tls_->TakeOutgoing();
        if (!reply.isEmpty())
            Write(reply, deadline, stop);
        const std::size_t received = socket_->ReadSome(scratch_.data(), scratch_.size(), deadline, stop);
        tls_->PutIncoming(scratch_.data(), received);
    }
}

ReceivedPacket PacketChannel::ReadPacket(std::vector<std::uint8_t>& out, Deadline deadline, std::stop_token stop)
{
    std::uint8_t header[Packet::HeaderSize];
    if (encrypted_) {
        Fill(Packet::HeaderSize, deadline, stop);
        std::memcpy(header, plain_.data() + plainStart_, Packet::HeaderSize);
    } else {
        ReadRaw(header, Packet::HeaderSize, deadline, stop);
    }
    const std::size_t length = (std::size_t(header[2]) << 8) | header[3];
    if (length < std::size_t(Packet::HeaderSize))
        ThrowProtocolError(QStringLiteral("a packet is shorter than its header"));
    const std::size_t body = length - Packet::HeaderSize;
    const std::size_t at = out.size();
    if (encrypted_) {
        Fill(length, deadline, stop);
        const std::uint8_t* start = plain_.data() + plainStart_ + Packet::HeaderSize;
        out.insert(out.end(), start, start + body);
        plainStart_ += length;
    } else {
        out.resize(at + body);
        ReadRaw(out.data() + at, body, deadline, stop);
    }
    return ReceivedPacket{header[0], (header[1] & Packet::EndOfMessage) != 0};
}

}
