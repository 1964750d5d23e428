#include "RawTdsClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Quillfen::Testing::Tds {

namespace {

void U8(QByteArray& o, std::uint8_t v) { o.append(char(v)); }
void U16(QByteArray& o, std::uint16_t v) { U8(o, v & 0xFF); U8(o, v >> 8); }
void U32(QByteArray& o, std::uint32_t v) { U16(o, v & 0xFFFF); U16(o, v >> 16); }
void Utf16(QByteArray& o, const QString& s) { o.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

struct Cursor {
    const QByteArray& Data;
    int At = 0;
    bool Has(int n) const { return n >= 0 && At + n <= Data.size(); }
    void Need(int n) const { if (!Has(n)) throw std::out_of_range("short"); }
    std::uint8_t B() { Need(1); return std::uint8_t(Data[At++]); }
    std::uint16_t W() { std::uint16_t lo = B(); return std::uint16_t(lo | (B() << 8)); }
    std::uint32_t D() { std::uint32_t lo = W(); return lo | (std::uint32_t(W()) << 16); }
    std::uint64_t Q() { std::uint64_t lo = D(); return lo | (std::uint64_t(D()) << 32); }
    QByteArray Bytes(int n) { Need(n); QByteArray b = Data.mid(At, n); At += n; return b; }
    QString Text(int chars) { QByteArray b = Bytes(chars * 2); return QString(reinterpret_cast<const QChar*>(b.constData()), chars); }
};

std::optional<QString> Value(Cursor& c, std::uint8_t type, int declared)
{
    auto le = [](const QByteArray& b) {
        std::int64_t v = 0;
        for (int i = b.size() - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[i]);
        if (b.size() < 8 && b.size() > 1) { int s = 64 - int(b.size()) * 8; v = (v << s) >> s; }
        return v;
    };
    switch (type) {
    case 0x26: case 0x68: {
        int n = c.B();
        if (n == 0) return std::nullopt;
        return QString::number(le(c.Bytes(n)));
    }
    case 0x6D: {
        int n = c.B();
        if (n == 0) return std::nullopt;
        std::uint64_t bits = c.Q();
        double d;
        std::memcpy(&d, &bits, 8);
        return QString::number(d);
    }
    case 0xE7: case 0xA7: {
        if (declared == 0xFFFF) {
            std::uint64_t total = c.Q();
            if (total == ~std::uint64_t(0)) return std::nullopt;
            QByteArray all;
            for (int guard = 0; guard < 10'000'000; ++guard) {
                std::uint32_t chunk = c.D();
                if (chunk == 0) break;
                all.append(c.Bytes(int(chunk)));
            }
            return QString(reinterpret_cast<const QChar*>(all.constData()), all.size() / 2);
        }
        int n = c.W();
        if (n == 0xFFFF) return std::nullopt;
        QByteArray b = c.Bytes(n);
        return type == 0xE7 ? QString(reinterpret_cast<const QChar*>(b.constData()), n / 2) : QString::fromLatin1(b);
    }
    default: {  // length-prefixed by one byte: dates, decimals, guids; shown as hex
        int n = c.B();
        if (n == 0) return std::nullopt;
        return QString::fromLatin1(c.Bytes(n).toHex());
    }
    }
}

}

QList<int> DecodedReply::ErrorNumbers() const
{
    QList<int> numbers;
    for (const auto& m : Messages)
        if (m.Class > 10) numbers.append(m.Number);
    return numbers;
}

RawTdsClient::RawTdsClient(std::uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
}

RawTdsClient::~RawTdsClient()
{
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) ::close(fd_);
}

void RawTdsClient::SendRaw(const QByteArray& bytes)
{
    if (ssl_ && SSL_is_init_finished(ssl_)) {
        SSL_write(ssl_, bytes.constData(), int(bytes.size()));
        FlushTls();
        return;
    }
    Transmit(bytes);
}

void RawTdsClient::FlushTls()
{
    char buffer[16384];
    for (int n; (n = BIO_read(out_, buffer, sizeof buffer)) > 0;) Transmit(QByteArray(buffer, n));
}

bool RawTdsClient::Receive(char* into, int size)
{
    int got = 0;
    while (got < size) {
        if (ssl_ && SSL_is_init_finished(ssl_)) {
            int n = SSL_read(ssl_, into + got, size - got);
            if (n > 0) { got += n; continue; }
            if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ) return false;
            char wire[16384];
            ssize_t r = ::recv(fd_, wire, sizeof wire, 0);
            if (r <= 0) return false;
            BIO_write(in_, wire, int(r));
            continue;
        }
        ssize_t n = ::recv(fd_, into + got, size_t(size - got), 0);
        if (n <= 0) return false;
        got += int(n);
    }
    return true;
}

QByteArray RawTdsClient::ReadPacket(std::uint8_t* status)
{
    char header[8];
    if (!Receive(header, 8)) return {};
    int length = (std::uint8_t(header[2]) << 8) | std::uint8_t(header[3]);
    if (length < 8) return {};
    QByteArray body(length - 8, '\0');
    if (!Receive(body.data(), int(body.size()))) return {};
    *status = std::uint8_t(header[1]);
    return body;
}

RawTdsClient::TlsOutcome RawTdsClient::StartTls(const QString& caFile, const QString& host)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(context, caFile.toLocal8Bit().constData(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(context);
    SSL_CTX_free(context);
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, in_, out_);
    SSL_set1_host(ssl_, host.toLatin1().constData());
    SSL_set_connect_state(ssl_);
    for (int round = 0; round < 32; ++round) {
        int r = SSL_do_handshake(ssl_);
        QByteArray flight;
        char buffer[16384];
        for (int n; (n = BIO_read(out_, buffer, sizeof buffer)) > 0;) flight.append(buffer, n);
        if (!flight.isEmpty()) {
            QByteArray packet;
            U8(packet, 0x12);
            U8(packet, 0x01);
            U8(packet, std::uint8_t((flight.size() + 8) >> 8));
            U8(packet, std::uint8_t((flight.size() + 8) & 0xFF));
            packet.append(QByteArray::fromHex("00000100"));
            Transmit(packet + flight);
        }
        if (r == 1) return TlsOutcome::Verified;
        if (SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ) {
            ERR_clear_error();
            return TlsOutcome::HandshakeFailed;
        }
        std::uint8_t status = 0;
        QByteArray data = ReadPacket(&status);
        if (data.isEmpty()) return TlsOutcome::HandshakeFailed;
        BIO_write(in_, data.constData(), int(data.size()));
    }
    return TlsOutcome::HandshakeFailed;
}

void RawTdsClient::StopTls()
{
    if (ssl_) SSL_free(ssl_);
    ssl_ = nullptr;
    in_ = out_ = nullptr;
}

void RawTdsClient::Transmit(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += n;
    }
}

void RawTdsClient::SendPacket(std::uint8_t type, const QByteArray& data, std::uint8_t status)
{
    QByteArray p;
    U8(p, type);
    U8(p, status);
    int length = 8 + int(data.size());
    U8(p, std::uint8_t(length >> 8));
    U8(p, std::uint8_t(length & 0xFF));
    U16(p, 0);
    U8(p, 1);
    U8(p, 0);
    p.append(data);
    SendRaw(p);
}

void RawTdsClient::SendMessage(std::uint8_t type, const QByteArray& data)
{
    const int room = int(packetSize_) - 8;
    for (int at = 0; at < data.size() || at == 0; at += room) {
        bool last = at + room >= data.size();
        SendPacket(type, data.mid(at, room), last ? 0x01 : 0x00);
        if (last) break;
    }
}

std::optional<QByteArray> RawTdsClient::ReadMessage()
{
    QByteArray message;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        std::uint8_t status = 0;
        QByteArray body = ReadPacket(&status);
        if (status == 0 && body.isEmpty()) return std::nullopt;
        message.append(body);
        if (status & 0x01) return message;
    }
    return std::nullopt;
}

bool RawTdsClient::ServerClosed()
{
    char buffer[4096];
    for (int guard = 0; guard < 100'000; ++guard) {
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
    return false;
}

QByteArray RawTdsClient::Prelogin(std::uint8_t encryption)
{
    QByteArray data;
    // VERSION at 11 (6 bytes), ENCRYPTION at 17 (1 byte), terminator.
    const char head[] = {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00, 0x01, char(0xFF)};
    data.append(head, sizeof head);
    data.append(QByteArray::fromHex("0b0000000000"));
    U8(data, encryption);
    SendMessage(0x12, data);
    return ReadMessage().value_or(QByteArray());
}

QByteArray RawTdsClient::Login7(const QString& user, const QString& password, const QString& database,
                                std::uint32_t packetSize, const QByteArray& featureExt, const QByteArray& sspi)
{
    QByteArray obfuscated;
    for (QChar ch : password) {
        for (std::uint8_t b : {std::uint8_t(ch.unicode() & 0xFF), std::uint8_t(ch.unicode() >> 8)}) {
            std::uint8_t swapped = std::uint8_t((b << 4) | (b >> 4));
            U8(obfuscated, swapped ^ 0xA5);
        }
    }
    const QString host = QStringLiteral("raw-host"), app = QStringLiteral("raw-client"), server = QStringLiteral("127.0.0.1");
    const int fixed = 94;
    QByteArray variable;
    QByteArray offsets;
    auto add = [&](const QByteArray& bytes, int chars) {
        U16(offsets, std::uint16_t(fixed + variable.size()));
        U16(offsets, std::uint16_t(chars));
        variable.append(bytes);
    };
    auto text = [](const QString& s) { QByteArray b; Utf16(b, s); return b; };
    add(text(host), int(host.size()));
    add(text(user), int(user.size()));
    add(obfuscated, int(password.size()));
    add(text(app), int(app.size()));
    add(text(server), int(server.size()));
    QByteArray extensionPointer;
    if (!featureExt.isEmpty()) U32(extensionPointer, 0);  // patched below
    const int extensionAt = fixed + int(variable.size());
    add(extensionPointer, int(extensionPointer.size()));
    add({}, 0);  // client interface name
    add({}, 0);  // language
    add(text(database), int(database.size()));
    offsets.append(QByteArray(6, '\0'));  // client id
    add(sspi, int(sspi.size()));  // counted in bytes
    add({}, 0);  // attach file
    add({}, 0);  // change password
    U32(offsets, 0);  // long SSPI
    if (!featureExt.isEmpty()) {
        const std::uint32_t featuresAt = std::uint32_t(fixed + variable.size());
        for (int i = 0; i < 4; ++i) variable[extensionAt - fixed + i] = char((featuresAt >> (8 * i)) & 0xFF);
        variable.append(featureExt);
        variable.append(char(0xFF));
    }
    QByteArray login;
    U32(login, std::uint32_t(fixed + variable.size()));
    U32(login, 0x74000004);
    U32(login, packetSize);
    U32(login, 7);  // client version
    U32(login, 1234);
    U32(login, 0);
    U8(login, 0xE0);
    U8(login, sspi.isEmpty() ? 0x03 : 0x83);  // integrated security
    U8(login, 0x00);
    U8(login, featureExt.isEmpty() ? 0x00 : 0x10);
    U32(login, 0);
    U32(login, 0x0409);
    login.append(offsets);
    if (login.size() != fixed) throw std::logic_error("LOGIN7 header size");
    login.append(variable);
    return login;
}

DecodedReply RawTdsClient::Login(const QString& user, const QString& password, const QString& database,
                                 std::uint32_t packetSize)
{
    Prelogin();
    SendMessage(0x10, Login7(user, password, database, packetSize));
    DecodedReply reply = Reply();
    for (const auto& [type, value] : reply.EnvChanges)
        if (type == 4) packetSize_ = value.toUInt();
    return reply;
}

DecodedReply RawTdsClient::Batch(const QString& text)
{
    QByteArray data;
    // ALL_HEADERS with one transaction descriptor header.
    U32(data, 22);
    U32(data, 18);
    U16(data, 2);
    data.append(QByteArray(8, '\0'));
    U32(data, 1);
    Utf16(data, text);
    SendMessage(0x01, data);
    return Reply();
}

DecodedReply RawTdsClient::Rpc(const QByteArray& rpcBody)
{
    QByteArray data;
    U32(data, 22);
    U32(data, 18);
    U16(data, 2);
    data.append(QByteArray(8, '\0'));
    U32(data, 1);
    data.append(rpcBody);
    SendMessage(0x03, data);
    return Reply();
}

DecodedReply RawTdsClient::Reply()
{
    auto message = ReadMessage();
    if (!message) {
        DecodedReply closed;
        closed.Malformed = true;
        return closed;
    }
    return Decode(*message);
}

DecodedReply RawTdsClient::Decode(const QByteArray& message)
{
    DecodedReply r;
    Cursor c{message};
    QList<int> declared;
    try {
        while (c.Has(1)) {
            std::uint8_t token = c.B();
            switch (token) {
            case 0xAA: case 0xAB: {
                int length = c.W();
                int end = c.At + length;
                DecodedReply::Message m;
                m.Number = int(c.D());
                c.B();
                m.Class = c.B();
                m.Text = c.Text(c.W());
                r.Messages.append(m);
                c.At = end;
                break;
            }
            case 0xE3: {
                int length = c.W();
                int end = c.At + length;
                int type = c.B();
                QString value;
                if (type == 20) {
                    c.W();
                    c.B();
                    int port = c.W();
                    value = c.Text(c.W()) + u':' + QString::number(port);
                } else if (type != 7) {
                    value = c.Text(c.B());
                }
                r.EnvChanges.append({type, value});
                c.Need(end - c.At);
                c.At = end;
                break;
            }
            case 0xAD: { int length = c.W(); c.Bytes(length); r.LoginAck = true; break; }
            case 0xAE: for (int id = c.B(); id != 0xFF; id = c.B()) c.Bytes(int(c.D())); break;
            case 0xFD: case 0xFE: case 0xFF: {
                DecodedReply::Done d;
                d.Token = token;
                d.Status = c.W();
                c.W();
                d.Rows = c.Q();
                r.Dones.append(d);
                break;
            }
            case 0x79: c.D(); break;
            case 0xEE: {
                c.D();
                const int base = c.At;
                const int count = int(c.D());
                for (int i = 0; i < count && i < 16; ++i) {
                    int id = c.B();
                    int length = int(c.D());
                    int offset = int(c.D());
                    Cursor data{message, base + offset};
                    r.FedAuthInfo.append({id, data.Text(length / 2)});
                }
                return r;  // the only token of its message
            }
            case 0x81: {
                DecodedReply::Set set;
                declared.clear();
                int count = c.W();
                for (int i = 0; i < count; ++i) {
                    c.D();
                    c.W();
                    std::uint8_t type = c.B();
                    int size = 0;
                    if (type == 0xE7 || type == 0xA7) { size = c.W(); c.Bytes(5); }
                    else if (type == 0x6A || type == 0x6C) { size = c.B(); c.B(); c.B(); }
                    else if (type == 0x2A) c.B();
                    else size = c.B();
                    set.ColumnNames.append(c.Text(c.B()));
                    set.ColumnTypes.append(type);
                    declared.append(size);
                }
                r.Sets.append(set);
                break;
            }
            case 0xD1: {
                if (r.Sets.isEmpty()) throw std::out_of_range("row before metadata");
                auto& set = r.Sets.last();
                QList<std::optional<QString>> row;
                for (int i = 0; i < set.ColumnTypes.size(); ++i) row.append(Value(c, set.ColumnTypes[i], declared[i]));
                set.Rows.append(row);
                break;
            }
            default:
                r.Malformed = true;
                return r;
            }
        }
    } catch (const std::out_of_range&) {
        r.Malformed = true;
    }
    return r;
}

}
