#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quillfen::Tds {

// A TLS client over memory buffers: the caller moves the ciphertext between the
// session and the network, so the same session can carry the handshake inside
// pre-login packets and then run straight over the socket.
class TlsSession {
public:
    // Checks the chain against the system's trusted CAs (and extraCaFile, a test
    // hook) and the certificate's name against host, unless trustServerCertificate.
    TlsSession(const QString& host, bool hostIsIp, bool trustServerCertificate, const QString& extraCaFile);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Advances the handshake; true once it is complete. Raises a SqlServerError
    // (its inner error a TlsAuthenticationError when the certificate was refused).
    bool Handshake();
    bool Verified() const { return verified_; }

    // Ciphertext to send to the server; empties the outgoing buffer.
    QByteArray TakeOutgoing();
    // Ciphertext received from the server.
    void PutIncoming(const std::uint8_t* data, std::size_t size);

    // Encrypts plaintext into the outgoing buffer.
    void Encrypt(const std::uint8_t* data, std::size_t size);
    // Decrypts into data; 0 when more ciphertext is needed. Raises when the server
    // closed the TLS session or sent something that is not TLS.
    std::size_t Decrypt(std::uint8_t* data, std::size_t capacity);

private:
    [[noreturn]] void Fail(const QString& doing);

    struct State;
    std::unique_ptr<State> state_;
    bool trust_;
    bool verified_ = false;
};

}
