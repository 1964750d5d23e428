#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace Quillfen::Testing::Tds {

// Raised when a client's message does not parse; the session answers or
// closes, it never trusts the bytes further.
class MalformedInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Little-endian appends, as the TDS token stream is written.
namespace Wire {
inline void U8(QByteArray& out, std::uint8_t v) { out.append(char(v)); }
inline void U16(QByteArray& out, std::uint16_t v) { out.append(char(v & 0xFF)); out.append(char(v >> 8)); }
inline void U32(QByteArray& out, std::uint32_t v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF)); }
inline void U64(QByteArray& out, std::uint64_t v) { for (int i = 0; i < 8; ++i) out.append(char((v >> (8 * i)) & 0xFF)); }
inline void U16Be(QByteArray& out, std::uint16_t v) { out.append(char(v >> 8)); out.append(char(v & 0xFF)); }
inline void Utf16(QByteArray& out, const QString& text) {
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
// B_VARCHAR: length in characters as one byte (texts longer than 255 are cut).
inline void BVarChar(QByteArray& out, const QString& text) {
    QString t = text.left(255);
    U8(out, std::uint8_t(t.size()));
    Utf16(out, t);
}
// US_VARCHAR: length in characters as two bytes.
inline void UsVarChar(QByteArray& out, const QString& text) {
    QString t = text.left(65535);
    U16(out, std::uint16_t(t.size()));
    Utf16(out, t);
}
}

// Bounds-checked little-endian reads over a client's message.
class WireReader {
public:
    explicit WireReader(const QByteArray& data, int start = 0) : data_(data), pos_(start) {}

    int Position() const { return pos_; }
    int Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void Seek(int pos) {
        if (pos < 0 || pos > data_.size()) throw MalformedInput("offset outside the message");
        pos_ = pos;
    }
    void Skip(int n) { Need(n); pos_ += n; }
    std::uint8_t U8() { Need(1); return std::uint8_t(data_[pos_++]); }
    std::uint16_t U16() { Need(2); std::uint16_t v = Byte(0) | (Byte(1) << 8); pos_ += 2; return v; }
    std::uint16_t U16Be() { Need(2); std::uint16_t v = (Byte(0) << 8) | Byte(1); pos_ += 2; return v; }
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(i);
        pos_ += 4;
        return v;
    }
    std::uint64_t U64() { std::uint64_t lo = U32(); std::uint64_t hi = U32(); return lo | (hi << 32); }
    QByteArray Bytes(int n) { Need(n); QByteArray b = data_.mid(pos_, n); pos_ += n; return b; }
    QString Utf16(int chars) {
        if (chars < 0) throw MalformedInput("negative length");
        Need(chars * 2);
        QString s(reinterpret_cast<const QChar*>(data_.constData() + pos_), chars);
        pos_ += chars * 2;
        return s;
    }
    QString BVarChar() { return Utf16(U8()); }
    QString UsVarChar() { return Utf16(U16()); }

private:
    std::uint32_t Byte(int i) const { return std::uint8_t(data_[pos_ + i]); }
    void Need(int n) const {
        if (n < 0 || pos_ + qint64(n) > data_.size()) throw MalformedInput("message ends early");
    }
    const QByteArray& data_;
    int pos_;
};

}
