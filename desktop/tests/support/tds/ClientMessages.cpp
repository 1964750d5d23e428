#include "support/tds/ClientMessages.h"

#include "support/tds/WireBytes.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <cstring>

namespace Quillfen::Testing::Tds::ClientMessages {

PreloginRequest ParsePrelogin(const QByteArray& data)
{
    PreloginRequest request;
    WireReader reader(data);
    for (int i = 0; i < 32; ++i) {
        std::uint8_t token = reader.U8();
        if (token == 0xFF) return request;
        std::uint16_t offset = reader.U16Be();
        std::uint16_t length = reader.U16Be();
        if (offset + length > data.size()) throw MalformedInput("pre-login option outside the message");
        if (token == 0x01 && length >= 1) request.Encryption = std::uint8_t(data[offset]);
        if (token == 0x06 && length >= 1) {
            request.HasFedAuthOption = true;
            request.FedAuthRequired = data[offset] == 0x01;
        }
    }
    throw MalformedInput("pre-login options never end");
}

QByteArray PreloginReply(std::uint8_t encryption, bool fedAuthRequired)
{
    // VERSION, ENCRYPTION, INSTOPT, THREADID, MARS, FEDAUTHREQUIRED, terminator.
    struct Option { std::uint8_t Token; QByteArray Value; };
    QByteArray version;
    Wire::U8(version, 16); Wire::U8(version, 0); Wire::U16Be(version, 4135); Wire::U16(version, 0);
    QList<Option> options{
        {0x00, version},
        {0x01, QByteArray(1, char(encryption))},
        {0x02, QByteArray(1, '\0')},
        {0x03, QByteArray()},
        {0x04, QByteArray(1, '\0')},
    };
    if (fedAuthRequired) options.append({0x06, QByteArray(1, '\1')});
    QByteArray head, body;
    const int headSize = int(options.size()) * 5 + 1;
    for (const auto& o : options) {
        Wire::U8(head, o.Token);
        Wire::U16Be(head, std::uint16_t(headSize + body.size()));
        Wire::U16Be(head, std::uint16_t(o.Value.size()));
        body.append(o.Value);
    }
    Wire::U8(head, 0xFF);
    return head + body;
}

QString DeobfuscatePassword(const QByteArray& bytes)
{
    QByteArray plain(bytes.size(), '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = std::uint8_t(bytes[i]) ^ 0xA5;
        plain[i] = char(std::uint8_t((b << 4) | (b >> 4)));
    }
    return QString(reinterpret_cast<const QChar*>(plain.constData()), plain.size() / 2);
}

namespace {

QString TextAt(const QByteArray& data, std::uint16_t offset, std::uint16_t chars)
{
    if (chars == 0) return {};
    WireReader r(data, 0);
    r.Seek(offset);
    return r.Utf16(chars);
}

void ReadFeatures(const QByteArray& data, int at, Login7Request& login)
{
    WireReader r(data, 0);
    r.Seek(at);
    for (int i = 0; i < 64; ++i) {
        std::uint8_t id = r.U8();
        if (id == 0xFF) return;
        std::uint32_t length = r.U32();
        if (length > std::uint32_t(r.Remaining())) throw MalformedInput("feature runs past the message");
        QByteArray value = r.Bytes(int(length));
        if (id == 0x02 && !value.isEmpty()) {
            login.AskedFedAuth = true;
            std::uint8_t options = std::uint8_t(value[0]);
            login.FedAuthEcho = options & 0x01;
            std::uint8_t library = options >> 1;
            if (library == 0x02 && value.size() >= 2) login.AdalWorkflow = std::uint8_t(value[1]);
            if (library == 0x01 && value.size() >= 5) {
                WireReader t(value, 1);
                std::uint32_t tokenBytes = t.U32();
                if (tokenBytes > std::uint32_t(t.Remaining())) throw MalformedInput("token runs past the feature");
                login.AccessToken = t.Utf16(int(tokenBytes / 2));
            }
        }
    }
}

}

Login7Request ParseLogin7(const QByteArray& data)
{
    WireReader r(data);
    Login7Request login;
    std::uint32_t length = r.U32();
    if (length > std::uint32_t(data.size()) || length < 94) throw MalformedInput("LOGIN7 length");
    login.TdsVersion = r.U32();
    login.PacketSize = r.U32();
    r.Skip(4 + 4 + 4);  // client version, pid, connection id
    r.U8();
    std::uint8_t flags2 = r.U8();
    login.IntegratedSecurity = flags2 & 0x80;
    r.U8();
    std::uint8_t flags3 = r.U8();
    r.Skip(4 + 4);      // time zone, LCID
    auto pair = [&]() { std::uint16_t o = r.U16(); std::uint16_t l = r.U16(); return std::pair{o, l}; };
    auto [hostOff, hostLen] = pair();
    auto [userOff, userLen] = pair();
    auto [passOff, passLen] = pair();
    auto [appOff, appLen] = pair();
    auto [serverOff, serverLen] = pair();
    auto [extOff, extLen] = pair();
    pair();  // client interface name
    auto [langOff, langLen] = pair();
    auto [dbOff, dbLen] = pair();
    r.Skip(6);          // client id
    auto [sspiOff, sspiLen] = pair();
    pair();  // attach file
    pair();  // change password
    const std::uint32_t sspiLong = r.U32();
    login.HostName = TextAt(data, hostOff, hostLen);
    login.UserName = TextAt(data, userOff, userLen);
    if (passLen > 0) {
        WireReader p(data, 0);
        p.Seek(passOff);
        login.Password = DeobfuscatePassword(p.Bytes(passLen * 2));
    }
    login.AppName = TextAt(data, appOff, appLen);
    login.ServerName = TextAt(data, serverOff, serverLen);
    login.Language = TextAt(data, langOff, langLen);
    login.Database = TextAt(data, dbOff, dbLen);
    // A token of 64 KiB or more gives its size in the long field only.
    const std::uint32_t sspiBytes = sspiLen == 0xFFFF ? sspiLong : sspiLen;
    if (sspiBytes > 0) {
        if (std::uint64_t(sspiOff) + sspiBytes > std::uint64_t(data.size())) throw MalformedInput("SSPI data outside LOGIN7");
        login.Sspi = data.mid(sspiOff, qsizetype(sspiBytes));
    }
    if ((flags3 & 0x10) && extLen >= 4) {
        WireReader e(data, 0);
        e.Seek(extOff);
        std::uint32_t featureOffset = e.U32();
        if (featureOffset >= std::uint32_t(data.size())) throw MalformedInput("feature offset");
        ReadFeatures(data, int(featureOffset), login);
    }
    return login;
}

namespace {

int SkipAllHeaders(const QByteArray& data)
{
    WireReader r(data);
    std::uint32_t total = r.U32();
    // Without ALL_HEADERS the first four bytes are text, which makes a huge
    // "length"; such a batch starts at 0.
    if (total < 4 || total > std::uint32_t(data.size())) return 0;
    return int(total);
}

QString GuidText(const QByteArray& b)
{
    WireReader r(b);
    QUuid g;
    g.data1 = r.U32();
    g.data2 = r.U16();
    g.data3 = r.U16();
    for (auto& x : g.data4) x = r.U8();
    return g.toString(QUuid::WithoutBraces);
}

// Reads one parameter's TYPE_INFO and value; the text form of the value.
void ReadParameter(WireReader& r, ReceivedParameter& p)
{
    std::uint8_t type = r.U8();
    auto fixedInt = [&](int size, const char* name) {
        p.TypeName = QString::fromLatin1(name);
        QByteArray b = r.Bytes(size);
        std::int64_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[i]);
        if (size < 8) { int shift = 64 - size * 8; v = (v << shift) >> shift; }
        p.Value = QString::number(v);
    };
    switch (type) {
    case 0x30: fixedInt(1, "tinyint"); p.Value = QString::number(p.Value->toLongLong() & 0xFF); return;
    case 0x34: fixedInt(2, "smallint"); return;
    case 0x38: fixedInt(4, "int"); return;
    case 0x7F: fixedInt(8, "bigint"); return;
    case 0x32: fixedInt(1, "bit"); return;
    case 0x26: case 0x68: {  // INTN, BITN
        // The declared size names the type; the value's own length may be 0 (NULL).
        std::uint8_t declared = r.U8();
        std::uint8_t len = r.U8();
        p.TypeName = type == 0x68 ? QStringLiteral("bit") : declared == 8 ? QStringLiteral("bigint") : declared == 2 ? QStringLiteral("smallint") : declared == 1 ? QStringLiteral("tinyint") : QStringLiteral("int");
        if (len == 0) { p.Value.reset(); return; }
        if (len > 8) throw MalformedInput("integer length");
        QByteArray b = r.Bytes(len);
        std::int64_t v = 0;
        for (int i = len - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[i]);
        if (len < 8 && len > 1) { int shift = 64 - len * 8; v = (v << shift) >> shift; }
        p.Value = QString::number(v);
        return;
    }
    case 0x6D: {  // FLTN
        r.U8();
        std::uint8_t len = r.U8();
        p.TypeName = QStringLiteral("float");
        if (len == 0) { p.Value.reset(); return; }
        if (len == 8) { std::uint64_t bits = r.U64(); double d; std::memcpy(&d, &bits, 8); p.Value = QString::number(d, 'g', 17); }
        else if (len == 4) { std::uint32_t bits = r.U32(); float f; std::memcpy(&f, &bits, 4); p.Value = QString::number(f, 'g', 9); }
        else throw MalformedInput("float length");
        return;
    }
    case 0x24: {
        r.U8();
        std::uint8_t len = r.U8();
        p.TypeName = QStringLiteral("uniqueidentifier");
        if (len == 0) { p.Value.reset(); return; }
        if (len != 16) throw MalformedInput("guid length");
        p.Value = GuidText(r.Bytes(16));
        return;
    }
    case 0xE7: case 0xEF: case 0xA7: case 0xAF: case 0xA5: case 0xAD: {
        std::uint16_t max = r.U16();
        bool unicode = type == 0xE7 || type == 0xEF;
        bool binary = type == 0xA5 || type == 0xAD;
        if (!binary) r.Skip(5);
        p.TypeName = binary ? QStringLiteral("varbinary") : unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
        QByteArray bytes;
        if (max == 0xFFFF) {
            std::uint64_t total = r.U64();
            if (total == ~std::uint64_t(0)) { p.Value.reset(); return; }
            for (int guard = 0; guard < 1'000'000; ++guard) {
                std::uint32_t chunk = r.U32();
                if (chunk == 0) break;
                if (chunk > std::uint32_t(r.Remaining())) throw MalformedInput("chunk runs past the message");
                bytes.append(r.Bytes(int(chunk)));
            }
        } else {
            std::uint16_t len = r.U16();
            if (len == 0xFFFF) { p.Value.reset(); return; }
            bytes = r.Bytes(len);
        }
        if (binary) p.Value = QString::fromLatin1(bytes.toHex());
        else if (unicode) p.Value = QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        else p.Value = QString::fromLatin1(bytes);
        return;
    }
    case 0x6F: {  // DATETIMN
        r.U8();
        std::uint8_t len = r.U8();
        p.TypeName = QStringLiteral("datetime");
        if (len == 0) { p.Value.reset(); return; }
        if (len == 8) {
            std::int32_t days = std::int32_t(r.U32());
            std::uint32_t ticks = r.U32();
            QDateTime t(QDate(1900, 1, 1).addDays(days), QTime(0, 0).addMSecs(int((qint64(ticks) * 1000 + 150) / 300)));
            p.Value = t.toString(Qt::ISODateWithMs);
        } else if (len == 4) {
            std::uint16_t days = r.U16();
            std::uint16_t minutes = r.U16();
            p.TypeName = QStringLiteral("smalldatetime");
            p.Value = QDateTime(QDate(1900, 1, 1).addDays(days), QTime(0, 0).addSecs(minutes * 60)).toString(Qt::ISODateWithMs);
        } else {
            throw MalformedInput("datetime length");
        }
        return;
    }
    case 0x28: case 0x2A: {  // DATEN, DATETIME2N
        int scale = type == 0x2A ? r.U8() : 0;
        if (scale > 7) throw MalformedInput("datetime2 scale");
        std::uint8_t len = r.U8();
        p.TypeName = type == 0x28 ? QStringLiteral("date") : QStringLiteral("datetime2");
        if (len == 0) { p.Value.reset(); return; }
        const int timeBytes = type == 0x28 ? 0 : scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
        if (len != timeBytes + 3) throw MalformedInput("date length");
        std::uint64_t ticks = 0;
        for (int i = 0; i < timeBytes; ++i) ticks |= std::uint64_t(r.U8()) << (8 * i);
        std::uint32_t days = 0;
        for (int i = 0; i < 3; ++i) days |= std::uint32_t(r.U8()) << (8 * i);
        QDate date = QDate(1, 1, 1).addDays(days);
        if (type == 0x28) { p.Value = date.toString(Qt::ISODate); return; }
        std::uint64_t perSecond = 1;
        for (int i = 0; i < scale; ++i) perSecond *= 10;
        QTime time = QTime(0, 0).addMSecs(int(ticks * 1000 / perSecond));
        p.Value = QDateTime(date, time).toString(Qt::ISODateWithMs);
        return;
    }
    case 0x6A: case 0x6C: {  // DECIMALN, NUMERICN
        r.U8();
        r.U8();
        std::uint8_t scale = r.U8();
        std::uint8_t len = r.U8();
        p.TypeName = QStringLiteral("decimal");
        if (len == 0) { p.Value.reset(); return; }
        if (len > 17 || len < 5) throw MalformedInput("decimal length");
        bool positive = r.U8() == 1;
        // Up to 128 bits, little-endian; shown through long division by 10.
        std::uint32_t words[4] = {0, 0, 0, 0};
        for (int i = 0; i < (len - 1) / 4; ++i) words[i] = r.U32();
        QString digits;
        for (int guard = 0; guard < 50; ++guard) {
            std::uint64_t remainder = 0;
            bool zero = true;
            for (int i = 3; i >= 0; --i) {
                std::uint64_t x = (remainder << 32) | words[i];
                words[i] = std::uint32_t(x / 10);
                remainder = x % 10;
                if (words[i]) zero = false;
            }
            digits.prepend(QChar(u'0' + int(remainder)));
            if (zero) break;
        }
        while (digits.size() <= scale) digits.prepend(u'0');
        if (scale > 0) digits.insert(digits.size() - scale, u'.');
        p.Value = (positive ? QString() : QStringLiteral("-")) + digits;
        return;
    }
    default:
        throw MalformedInput("parameter type not understood");
    }
}

}

QString ParseFedAuthToken(const QByteArray& data)
{
    WireReader r(data);
    std::uint32_t length = r.U32();
    if (length > std::uint32_t(r.Remaining())) throw MalformedInput("FEDAUTH length");
    std::uint32_t tokenBytes = r.U32();
    if (tokenBytes == 0 || tokenBytes > std::uint32_t(r.Remaining())) throw MalformedInput("FEDAUTH token length");
    return r.Utf16(int(tokenBytes / 2));
}

QByteArray FedAuthInfo(const QString& stsUrl, const QString& spn)
{
    QByteArray sts, name;
    Wire::Utf16(sts, stsUrl);
    Wire::Utf16(name, spn);
    // Offsets count from CountOfInfoIDs: 4 bytes of count, 9 per option.
    const std::uint32_t start = 4 + 2 * 9;
    QByteArray body;
    Wire::U32(body, 2);
    Wire::U8(body, 0x02);
    Wire::U32(body, std::uint32_t(name.size()));
    Wire::U32(body, start);
    Wire::U8(body, 0x01);
    Wire::U32(body, std::uint32_t(sts.size()));
    Wire::U32(body, start + std::uint32_t(name.size()));
    body.append(name);
    body.append(sts);
    QByteArray out;
    Wire::U8(out, 0xEE);
    Wire::U32(out, std::uint32_t(body.size()));
    out.append(body);
    return out;
}

QString ParseBatch(const QByteArray& data)
{
    WireReader r(data, SkipAllHeaders(data));
    return r.Utf16(r.Remaining() / 2);
}

ReceivedRequest ParseRpc(const QByteArray& data)
{
    ReceivedRequest request;
    request.Kind = RequestKind::Rpc;
    WireReader r(data, SkipAllHeaders(data));
    std::uint16_t nameLength = r.U16();
    if (nameLength == 0xFFFF) {
        request.ProcId = r.U16();
        static const char* const names[] = {"", "sp_cursor", "sp_cursoropen", "sp_cursorprepare", "sp_cursorexecute",
                                            "sp_cursorprepexec", "sp_cursorunprepare", "sp_cursorfetch", "sp_cursoroption",
                                            "sp_cursorclose", "sp_executesql", "sp_prepare", "sp_execute", "sp_prepexec",
                                            "sp_prepexecrpc", "sp_unprepare"};
        if (request.ProcId < 16) request.ProcName = QString::fromLatin1(names[request.ProcId]);
    } else {
        request.ProcName = r.Utf16(nameLength);
    }
    r.U16();  // option flags
    for (int i = 0; i < 2100 && !r.AtEnd(); ++i) {
        std::uint8_t next = std::uint8_t(data[r.Position()]);
        if (next == 0xFF || next == 0x80 || next == 0xFE) break;  // next RPC of a batch
        ReceivedParameter p;
        p.Name = r.BVarChar();
        std::uint8_t status = r.U8();
        p.IsOutput = status & 0x01;
        ReadParameter(r, p);
        request.Parameters.append(p);
    }
    if (request.ProcName.compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0 && !request.Parameters.isEmpty())
        request.Text = request.Parameters[0].Value.value_or(QString());
    return request;
}

}
