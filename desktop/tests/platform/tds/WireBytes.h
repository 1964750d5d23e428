#pragma once

#include "platform/tds/CommandHost.h"
#include "platform/tds/ReplyStream.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quillfen::Tds::Testing {

// Bytes written as hex with any spacing, as the protocol examples print them.
inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', "").replace('\n', ""));
}

// A little-endian byte builder for hand-made token streams.
class Bytes {
public:
    Bytes& U8(std::uint8_t v) { data_.append(char(v)); return *this; }
    Bytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& U64(std::uint64_t v) { return U32(std::uint32_t(v)).U32(std::uint32_t(v >> 32)); }
    Bytes& Raw(const QByteArray& b) { data_.append(b); return *this; }
    Bytes& Utf16(const QString& s) { data_.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); return *this; }
    Bytes& BVarChar(const QString& s) { return U8(std::uint8_t(s.size())).Utf16(s); }
    Bytes& UsVarChar(const QString& s) { return U16(std::uint16_t(s.size())).Utf16(s); }
    const QByteArray& Data() const { return data_; }
    operator QByteArray() const { return data_; }

private:
    QByteArray data_;
};

// A reply cut into packets of chunkSize bytes, handed out one by one.
inline ReplyStream::Source Chunked(const QByteArray& payload, qsizetype chunkSize = 1 << 30)
{
    auto at = std::make_shared<qsizetype>(0);
    return [payload, chunkSize, at](std::vector<std::uint8_t>& out) {
        const qsizetype size = std::min(chunkSize, payload.size() - *at);
        out.insert(out.end(), payload.constData() + *at, payload.constData() + *at + size);
        *at += size;
        return *at < payload.size();
    };
}

// Serves one canned reply to a reader, as a connection would.
class CannedHost : public CommandHost {
public:
    explicit CannedHost(const QByteArray& reply, qsizetype chunkSize = 1 << 30) : source_(Chunked(reply, chunkSize)) {}

    bool ReadReplyPacket(std::vector<std::uint8_t>& out, Deadline, const std::stop_token&) override
    {
        return source_(out);
    }
    void CancelRunningCommand() override { ++Cancels; }
    void ApplyEnvChange(const TokenReader&) override { ++EnvChanges; }
    void MarkBroken() override { Broken = true; }
    bool IsUsable() const override { return !Broken; }
    void ReaderDone(TdsDataReader*) override { Done = true; }

    int Cancels = 0;
    int EnvChanges = 0;
    bool Broken = false;
    bool Done = false;

private:
    ReplyStream::Source source_;
};

}
