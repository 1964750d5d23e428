#include "support/tds/TokenEncoder.h"

#include "support/tds/WireBytes.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Quillfen::Testing::Tds::Tokens {

namespace {

void Collation(QByteArray& out, const WireCollation& c)
{
    Wire::U32(out, c.LcidAndFlags);
    Wire::U8(out, c.SortId);
}

int DecimalBytes(int precision)
{
    if (precision <= 9) return 4;
    if (precision <= 19) return 8;
    if (precision <= 28) return 12;
    return 16;
}

int TimeBytes(int scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

void TypeInfo(QByteArray& out, const ColumnSpec& c)
{
    switch (c.Type) {
    case SqlType::Int: Wire::U8(out, 0x26); Wire::U8(out, 4); break;
    case SqlType::BigInt: Wire::U8(out, 0x26); Wire::U8(out, 8); break;
    case SqlType::SmallInt: Wire::U8(out, 0x26); Wire::U8(out, 2); break;
    case SqlType::TinyInt: Wire::U8(out, 0x26); Wire::U8(out, 1); break;
    case SqlType::Bit: Wire::U8(out, 0x68); Wire::U8(out, 1); break;
    case SqlType::Float: Wire::U8(out, 0x6D); Wire::U8(out, 8); break;
    case SqlType::DateTime: Wire::U8(out, 0x6F); Wire::U8(out, 8); break;
    case SqlType::DateTime2: Wire::U8(out, 0x2A); Wire::U8(out, std::uint8_t(std::clamp(c.Scale, 0, 7))); break;
    case SqlType::Decimal:
        Wire::U8(out, 0x6A);
        Wire::U8(out, std::uint8_t(DecimalBytes(c.Precision) + 1));
        Wire::U8(out, std::uint8_t(c.Precision));
        Wire::U8(out, std::uint8_t(c.Scale));
        break;
    case SqlType::UniqueIdentifier: Wire::U8(out, 0x24); Wire::U8(out, 16); break;
    case SqlType::NVarChar:
        Wire::U8(out, 0xE7);
        Wire::U16(out, std::uint16_t(std::clamp(c.Length, 1, 4000) * 2));
        Collation(out, c.Collation);
        break;
    case SqlType::NVarCharMax:
        Wire::U8(out, 0xE7);
        Wire::U16(out, 0xFFFF);
        Collation(out, c.Collation);
        break;
    case SqlType::VarChar:
        Wire::U8(out, 0xA7);
        Wire::U16(out, std::uint16_t(std::clamp(c.Length, 1, 8000)));
        Collation(out, c.Collation);
        break;
    }
}

std::int64_t AsInteger(const SqlValue& v)
{
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&v)) return std::int64_t(*d);
    if (auto s = std::get_if<QString>(&v)) return s->toLongLong();
    throw std::invalid_argument("value does not fit an integer column");
}

QString AsText(const SqlValue& v)
{
    if (auto s = std::get_if<QString>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return QString::number(*i);
    if (auto d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
    if (auto b = std::get_if<bool>(&v)) return *b ? QStringLiteral("1") : QStringLiteral("0");
    if (auto t = std::get_if<QDateTime>(&v)) return t->toString(Qt::ISODateWithMs);
    if (auto g = std::get_if<QUuid>(&v)) return g->toString(QUuid::WithoutBraces).toUpper();
    if (auto m = std::get_if<DecimalText>(&v)) return m->Text;
    return {};
}

// Days since 1900-01-01 and the time of day, from the wall-clock value.
void DateTimeValue(QByteArray& out, const QDateTime& t)
{
    static const QDate base(1900, 1, 1);
    qint64 days = base.daysTo(t.date());
    qint64 ms = t.time().msecsSinceStartOfDay();
    Wire::U8(out, 8);
    Wire::U32(out, std::uint32_t(std::int32_t(days)));
    Wire::U32(out, std::uint32_t((ms * 300 + 500) / 1000));
}

void DateTime2Value(QByteArray& out, const QDateTime& t, int scale)
{
    int timeBytes = TimeBytes(scale);
    Wire::U8(out, std::uint8_t(timeBytes + 3));
    // Ticks of 10^-scale seconds; QDateTime holds milliseconds.
    qint64 ms = t.time().msecsSinceStartOfDay();
    qint64 ticks = scale >= 3 ? ms * qint64(std::pow(10, scale - 3)) : ms / qint64(std::pow(10, 3 - scale));
    for (int i = 0; i < timeBytes; ++i) Wire::U8(out, std::uint8_t((ticks >> (8 * i)) & 0xFF));
    qint64 days = QDate(1, 1, 1).daysTo(t.date());
    for (int i = 0; i < 3; ++i) Wire::U8(out, std::uint8_t((days >> (8 * i)) & 0xFF));
}

void DecimalValue(QByteArray& out, const ColumnSpec& c, const SqlValue& v)
{
    QString text = AsText(v).trimmed();
    bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+')) text.remove(0, 1);
    QStringList parts = text.split(u'.');
    QString whole = parts.value(0);
    QString fraction = parts.value(1).leftJustified(c.Scale, u'0').left(c.Scale);
    QString digits = whole + fraction;
    // Little-endian magnitude of up to 128 bits, built digit by digit.
    std::uint32_t words[4] = {0, 0, 0, 0};
    for (QChar ch : digits) {
        if (!ch.isDigit()) throw std::invalid_argument("not a decimal value");
        std::uint64_t carry = std::uint64_t(ch.digitValue());
        for (auto& word : words) {
            std::uint64_t x = std::uint64_t(word) * 10 + carry;
            word = std::uint32_t(x);
            carry = x >> 32;
        }
    }
    int bytes = DecimalBytes(c.Precision);
    Wire::U8(out, std::uint8_t(bytes + 1));
    Wire::U8(out, negative ? 0 : 1);
    for (int i = 0; i < bytes / 4; ++i) Wire::U32(out, words[i]);
}

void GuidValue(QByteArray& out, const QUuid& g)
{
    Wire::U8(out, 16);
    Wire::U32(out, g.data1);
    Wire::U16(out, g.data2);
    Wire::U16(out, g.data3);
    for (unsigned char b : g.data4) Wire::U8(out, b);
}

void PlpValue(ReplyStream& stream, QByteArray& pending, const QString& text, int chunk)
{
    const qsizetype total = text.size() * 2;
    Wire::U64(pending, std::uint64_t(total));
    const char* bytes = reinterpret_cast<const char*>(text.utf16());
    qsizetype step = chunk > 0 ? chunk : std::max<qsizetype>(total, 1);
    for (qsizetype at = 0; at < total; at += step) {
        qsizetype n = std::min(step, total - at);
        Wire::U32(pending, std::uint32_t(n));
        stream.Append(pending);
        pending.clear();
        stream.Append(bytes + at, n);
    }
    Wire::U32(pending, 0);
}

}

QByteArray ColMetadata(const QList<ColumnSpec>& columns)
{
    QByteArray out;
    Wire::U8(out, 0x81);
    Wire::U16(out, std::uint16_t(columns.size()));
    for (const auto& c : columns) {
        Wire::U32(out, 0);                   // user type
        Wire::U16(out, c.Nullable ? 0x0001 : 0x0000);
        TypeInfo(out, c);
        Wire::BVarChar(out, c.Name);
    }
    return out;
}

void Row(ReplyStream& out, const QList<ColumnSpec>& columns, const SqlRow& row, int plpChunk)
{
    QByteArray pending;
    Wire::U8(pending, 0xD1);
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnSpec& c = columns[i];
        const SqlValue& v = i < row.size() ? row[i] : SqlValue{};
        const bool null = std::holds_alternative<std::monostate>(v);
        switch (c.Type) {
        case SqlType::Int:
        case SqlType::BigInt:
        case SqlType::SmallInt:
        case SqlType::TinyInt: {
            int size = c.Type == SqlType::BigInt ? 8 : c.Type == SqlType::Int ? 4 : c.Type == SqlType::SmallInt ? 2 : 1;
            if (null) { Wire::U8(pending, 0); break; }
            std::uint64_t x = std::uint64_t(AsInteger(v));
            Wire::U8(pending, std::uint8_t(size));
            for (int b = 0; b < size; ++b) Wire::U8(pending, std::uint8_t((x >> (8 * b)) & 0xFF));
            break;
        }
        case SqlType::Bit:
            if (null) { Wire::U8(pending, 0); break; }
            Wire::U8(pending, 1);
            Wire::U8(pending, AsInteger(v) != 0 ? 1 : 0);
            break;
        case SqlType::Float: {
            if (null) { Wire::U8(pending, 0); break; }
            double d = std::holds_alternative<double>(v) ? std::get<double>(v) : AsText(v).toDouble();
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            Wire::U8(pending, 8);
            Wire::U64(pending, bits);
            break;
        }
        case SqlType::DateTime:
            if (null) { Wire::U8(pending, 0); break; }
            DateTimeValue(pending, std::get<QDateTime>(v));
            break;
        case SqlType::DateTime2:
            if (null) { Wire::U8(pending, 0); break; }
            DateTime2Value(pending, std::get<QDateTime>(v), std::clamp(c.Scale, 0, 7));
            break;
        case SqlType::Decimal:
            if (null) { Wire::U8(pending, 0); break; }
            DecimalValue(pending, c, v);
            break;
        case SqlType::UniqueIdentifier:
            if (null) { Wire::U8(pending, 0); break; }
            GuidValue(pending, std::get<QUuid>(v));
            break;
        case SqlType::NVarChar: {
            if (null) { Wire::U16(pending, 0xFFFF); break; }
            QString text = AsText(v).left(std::clamp(c.Length, 1, 4000));
            Wire::U16(pending, std::uint16_t(text.size() * 2));
            Wire::Utf16(pending, text);
            break;
        }
        case SqlType::VarChar: {
            if (null) { Wire::U16(pending, 0xFFFF); break; }
            QByteArray bytes = AsText(v).toLatin1().left(std::clamp(c.Length, 1, 8000));
            Wire::U16(pending, std::uint16_t(bytes.size()));
            pending.append(bytes);
            break;
        }
        case SqlType::NVarCharMax:
            if (null) { Wire::U64(pending, ~std::uint64_t(0)); break; }
            if (auto s = std::get_if<QString>(&v)) PlpValue(out, pending, *s, plpChunk);
            else PlpValue(out, pending, AsText(v), plpChunk);
            break;
        }
    }
    out.Append(pending);
}

QByteArray DoneOf(std::uint8_t token, std::uint16_t status, std::uint16_t command, std::uint64_t rows)
{
    QByteArray out;
    Wire::U8(out, token);
    Wire::U16(out, status);
    Wire::U16(out, command);
    Wire::U64(out, rows);
    return out;
}

QByteArray Message(const ServerMessage& m, const QString& serverName)
{
    QByteArray body;
    Wire::U32(body, std::uint32_t(m.Number));
    Wire::U8(body, std::uint8_t(m.State));
    Wire::U8(body, std::uint8_t(m.Class));
    Wire::UsVarChar(body, m.Text);
    Wire::BVarChar(body, serverName);
    Wire::BVarChar(body, m.ProcName);
    Wire::U32(body, std::uint32_t(m.Line));
    QByteArray out;
    Wire::U8(out, m.Class > 10 ? 0xAA : 0xAB);
    Wire::U16(out, std::uint16_t(body.size()));
    out.append(body);
    return out;
}

QByteArray EnvChange(std::uint8_t type, const QString& newValue, const QString& oldValue)
{
    QByteArray body;
    Wire::U8(body, type);
    Wire::BVarChar(body, newValue);
    Wire::BVarChar(body, oldValue);
    QByteArray out;
    Wire::U8(out, 0xE3);
    Wire::U16(out, std::uint16_t(body.size()));
    out.append(body);
    return out;
}

QByteArray CollationChange(const WireCollation& collation)
{
    QByteArray body;
    Wire::U8(body, 7);
    Wire::U8(body, 5);
    Collation(body, collation);
    Wire::U8(body, 0);
    QByteArray out;
    Wire::U8(out, 0xE3);
    Wire::U16(out, std::uint16_t(body.size()));
    out.append(body);
    return out;
}

QByteArray RoutingChange(const QString& host, std::uint16_t port)
{
    QByteArray value;
    Wire::U8(value, 0);  // TCP
    Wire::U16(value, port);
    Wire::UsVarChar(value, host);
    QByteArray body;
    Wire::U8(body, 20);
    Wire::U16(body, std::uint16_t(value.size()));
    body.append(value);
    Wire::U16(body, 0);
    QByteArray out;
    Wire::U8(out, 0xE3);
    Wire::U16(out, std::uint16_t(body.size()));
    out.append(body);
    return out;
}

QByteArray LoginAck(std::uint32_t tdsVersion, const QString& programName, const QString& version)
{
    QStringList parts = version.split(u'.');
    int major = parts.value(0).toInt();
    int minor = parts.value(1).toInt();
    int build = parts.value(2).toInt();
    QByteArray body;
    Wire::U8(body, 1);  // SQL interface
    for (int shift = 24; shift >= 0; shift -= 8) Wire::U8(body, std::uint8_t((tdsVersion >> shift) & 0xFF));
    Wire::BVarChar(body, programName);
    Wire::U8(body, std::uint8_t(major));
    Wire::U8(body, std::uint8_t(minor));
    Wire::U8(body, std::uint8_t(build >> 8));
    Wire::U8(body, std::uint8_t(build & 0xFF));
    QByteArray out;
    Wire::U8(out, 0xAD);
    Wire::U16(out, std::uint16_t(body.size()));
    out.append(body);
    return out;
}

QByteArray ReturnStatus(std::int32_t status)
{
    QByteArray out;
    Wire::U8(out, 0x79);
    Wire::U32(out, std::uint32_t(status));
    return out;
}

QByteArray Sspi(const QByteArray& token)
{
    QByteArray out;
    Wire::U8(out, 0xED);
    Wire::U16(out, std::uint16_t(token.size()));
    out.append(token);
    return out;
}

QByteArray FeatureExtAck(const QByteArray& features)
{
    QByteArray out;
    Wire::U8(out, 0xAE);
    out.append(features);
    Wire::U8(out, 0xFF);
    return out;
}

}
