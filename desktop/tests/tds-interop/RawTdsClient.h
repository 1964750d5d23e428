#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace Quillfen::Testing::Tds {

// What one reply carried, decoded token by token from the wire format.
struct DecodedReply {
    struct Message { int Number; int Class; QString Text; };
    struct Done { std::uint8_t Token; std::uint16_t Status; std::uint64_t Rows; };
    struct Set { QList<QString> ColumnNames; QList<std::uint8_t> ColumnTypes; QList<QList<std::optional<QString>>> Rows; };

    QList<Message> Messages;
    QList<Done> Dones;
    QList<Set> Sets;
    QList<std::pair<int, QString>> EnvChanges;  // type, new value (routing: "host:port")
    QList<std::pair<int, QString>> FedAuthInfo;  // id, text
    bool LoginAck = false;
    bool Malformed = false;  // an unknown token or a token cut short

    QList<int> ErrorNumbers() const;
};

// A plain-TCP TDS client written from the protocol document, for poking the
// test server where no real client would go: refused logins, faults, and
// malformed input. It asks for no encryption, so the server must be started
// with EncryptionMode::NotSupported or Optional.
class RawTdsClient {
public:
    enum class TlsOutcome { Verified, HandshakeFailed };

    explicit RawTdsClient(std::uint16_t port);
    ~RawTdsClient();

    void SendPacket(std::uint8_t type, const QByteArray& data, std::uint8_t status = 0x01);
    void SendMessage(std::uint8_t type, const QByteArray& data);
    void SendRaw(const QByteArray& bytes);
    // The packets of one message joined; nothing when the connection closed
    // (or nothing came within the read time-out of 10 seconds).
    std::optional<QByteArray> ReadMessage();
    QByteArray ReadPacket(std::uint8_t* status);
    // True when the server closed the connection (within 10 seconds).
    bool ServerClosed();

    QByteArray Prelogin(std::uint8_t encryption = 0x02);
    // After a PRELOGIN that agreed on encryption: the TLS handshake inside
    // PRELOGIN packets, checking the server's certificate against caFile and
    // host; everything after it is encrypted.
    TlsOutcome StartTls(const QString& caFile, const QString& host);
    // Back to plain TCP, as after a login-only encryption.
    void StopTls();
    DecodedReply Login(const QString& user, const QString& password, const QString& database,
                       std::uint32_t packetSize = 4096);
    DecodedReply Batch(const QString& text);
    DecodedReply Rpc(const QByteArray& rpcBody);
    // Reads one reply (after a request sent by hand).
    DecodedReply Reply();

    // featureExt: FeatureExt options without the 0xFF terminator; sspi, when
    // given, makes it an integrated sign-in carrying that token.
    static QByteArray Login7(const QString& user, const QString& password, const QString& database,
                             std::uint32_t packetSize, const QByteArray& featureExt = {}, const QByteArray& sspi = {});
    static DecodedReply Decode(const QByteArray& message);

private:
    bool Receive(char* into, int size);
    void Transmit(const QByteArray& bytes);
    void FlushTls();

    int fd_ = -1;
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;
    BIO* out_ = nullptr;
    std::uint32_t packetSize_ = 4096;
};

}
