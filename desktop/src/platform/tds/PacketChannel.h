#pragma once

#include "platform/tds/Deadline.h"
#include "platform/tds/Socket.h"
#include "platform/tds/TlsSession.h"

#include <QByteArray>

#include <memory>
#include <stop_token>
#include <vector>

namespace Quillfen::Tds {

// One received packet: its type, whether it ends its message, and its payload.
struct ReceivedPacket {
    std::uint8_t Type = 0;
    bool EndOfMessage = false;
};

// TDS packets over one TCP connection: in the clear until encryption starts, then
// every byte through TLS. During the TLS handshake the TLS records travel inside
// pre-login packets, as TDS 7 requires.
class PacketChannel {
public:
    explicit PacketChannel(std::unique_ptr<Socket> socket);

    void SetPacketSize(int size) { packetSize_ = size; }
    int PacketSize() const { return packetSize_; }

    // Runs the TLS handshake inside pre-login packets; afterwards all traffic is
    // encrypted.
    void StartTls(std::unique_ptr<TlsSession> tls, Deadline deadline, std::stop_token stop);
    bool CertificateVerified() const { return tls_ && tls_->Verified(); }

    // A secret message (the login) has its framed copy wiped once sent.
    void SendMessage(std::uint8_t type, const QByteArray& payload, Deadline deadline, std::stop_token stop,
                     bool secret = false);
    // Reads one packet, appending its payload to out.
    ReceivedPacket ReadPacket(std::vector<std::uint8_t>& out, Deadline deadline, std::stop_token stop);

    bool IsOpen() const { return socket_ && socket_->IsOpen(); }
    void Close();

private:
    void Write(const QByteArray& bytes, Deadline deadline, const std::stop_token& stop);
    // Fills the plaintext buffer with at least count bytes.
    void Fill(std::size_t count, Deadline deadline, const std::stop_token& stop);
    void ReadRaw(std::uint8_t* data, std::size_t size, Deadline deadline, const std::stop_token& stop);

    std::unique_ptr<Socket> socket_;
    std::unique_ptr<TlsSession> tls_;
    bool encrypted_ = false;
    int packetSize_ = 4096;
    std::vector<std::uint8_t> plain_;  // decrypted bytes not yet consumed
    std::size_t plainStart_ = 0;
    std::vector<std::uint8_t> scratch_;
};

}
