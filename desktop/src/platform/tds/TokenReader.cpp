#include "platform/tds/TokenReader.h"

#include "platform/tds/ReplyStream.h"
#include "platform/tds/WireError.h"

namespace Quillfen::Tds {

namespace {

namespace Token {
constexpr std::uint8_t ColMetadata = 0x81;
constexpr std::uint8_t Row = 0xD1;
constexpr std::uint8_t NbcRow = 0xD2;
constexpr std::uint8_t Order = 0xA9;
constexpr std::uint8_t Error = 0xAA;
constexpr std::uint8_t Info = 0xAB;
constexpr std::uint8_t ReturnValue = 0xAC;
constexpr std::uint8_t LoginAck = 0xAD;
constexpr std::uint8_t FeatureExtAck = 0xAE;
constexpr std::uint8_t TabName = 0xA4;
constexpr std::uint8_t ColInfo = 0xA5;
constexpr std::uint8_t EnvChange = 0xE3;
constexpr std::uint8_t SessionState = 0xE4;
constexpr std::uint8_t Sspi = 0xED;
constexpr std::uint8_t FedAuthInfo = 0xEE;
constexpr std::uint8_t ReturnStatus = 0x79;
constexpr std::uint8_t Done = 0xFD;
constexpr std::uint8_t DoneProc = 0xFE;
constexpr std::uint8_t DoneInProc = 0xFF;
}

// Reads inside one token's announced length; running past it is a protocol error.
class Span {
public:
    Span(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    const std::uint8_t* Take(std::size_t count)
    {
        if (size_ - at_ < count)
            ThrowProtocolError(QStringLiteral("a token is shorter than its contents"));
        const std::uint8_t* p = data_ + at_;
        at_ += count;
        return p;
    }
    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() { const auto* p = Take(2); return std::uint16_t(p[0] | (p[1] << 8)); }
    std::uint32_t U32()
    {
        const auto* p = Take(4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
            | (std::uint32_t(p[3]) << 24);
    }
    QString Text(std::size_t characters) { return Utf16Text(Take(characters * 2), characters * 2); }
    QString ByteLengthText() { return Text(U8()); }
    QString UShortLengthText() { return Text(U16()); }
    QByteArray ByteLengthBytes()
    {
        const std::uint8_t size = U8();
        return QByteArray(reinterpret_cast<const char*>(Take(size)), size);
    }
    std::size_t Left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}

TokenKind TokenReader::Next()
{
    if (in_.AtEnd())
        return TokenKind::End;
    const std::uint8_t token = in_.U8();
    switch (token) {
    case Token::ColMetadata:
        ReadColumnMetadata();
        return TokenKind::ColumnMetadata;
    case Token::Row:
        ReadRow(false);
        return TokenKind::Row;
    case Token::NbcRow:
        ReadRow(true);
        return TokenKind::Row;
    case Token::Done: case Token::DoneProc: case Token::DoneInProc:
        done_.Token = token;
        done_.Status = in_.U16();
        done_.CurrentCommand = in_.U16();
        done_.RowCount = in_.U64();
        return TokenKind::Done;
    case Token::Error: case Token::Info:
        ReadMessage();
        return token == Token::Error ? TokenKind::Error : TokenKind::Info;
    case Token::EnvChange:
        ReadEnvChange();
        return TokenKind::EnvChange;
    case Token::LoginAck:
        ReadLoginAck();
        return TokenKind::LoginAck;
    case Token::ReturnStatus:
        returnStatus_ = std::int32_t(in_.U32());
        return TokenKind::ReturnStatus;
    case Token::ReturnValue:
        ReadReturnValue();
        return TokenKind::ReturnValue;
    case Token::FeatureExtAck:
        ReadFeatureExtAck();
        return TokenKind::FeatureExtAck;
    case Token::FedAuthInfo:
        ReadFedAuthInfo();
        return TokenKind::FedAuthInfo;
    case Token::Sspi: {
        const std::uint16_t size = in_.U16();
        tokenBytes_ = QByteArray(reinterpret_cast<const char*>(in_.Need(size)), size);
        in_.Skip(size);
        return TokenKind::Sspi;
    }
    case Token::Order: case Token::TabName: case Token::ColInfo:
        in_.Skip(in_.U16());
        return TokenKind::Skipped;
    case Token::SessionState:
        in_.Skip(in_.U32());
        return TokenKind::Skipped;
    default:
        ThrowProtocolError(QStringLiteral("a token of an unknown kind"));
    }
}

void TokenReader::ReadColumnMetadata()
{
    const std::uint16_t count = in_.U16();
    auto columns = std::make_shared<std::vector<ColumnInfo>>();
    if (count != 0xFFFF) {
        for (std::uint16_t i = 0; i < count; ++i) {
            in_.U32();  // user type
            in_.U16();  // flags
            ColumnInfo column;
            column.Type = TypeInfo::Read(in_);
            if (column.Type.Length == ValueLength::TextPointer) {
                const std::uint8_t parts = in_.U8();
                for (std::uint8_t p = 0; p < parts; ++p)
                    ReadUShortLengthText(in_);
            }
            column.Name = ReadByteLengthText(in_);
            columns->push_back(std::move(column));
        }
    }
    columns_ = std::move(columns);
}

void TokenReader::ReadRow(bool nullBitmap)
{
    const std::vector<ColumnInfo>& columns = *columns_;
    if (columns.empty())
        ThrowProtocolError(QStringLiteral("a row arrived without column metadata"));
    row_.Clear(columns.size());
    if (nullBitmap) {
        const std::size_t size = (columns.size() + 7) / 8;
        const std::uint8_t* bitmap = in_.Need(size);
        nullBits_.assign(bitmap, bitmap + size);
        in_.Skip(size);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (nullBitmap && (nullBits_[i / 8] >> (i % 8)) & 1)
            continue;
        ReadValue(in_, columns[i].Type, row_, row_.Cells[i]);
    }
}

void TokenReader::ReadMessage()
{
    const std::uint16_t size = in_.U16();
    Span span(in_.Need(size), size);
    message_ = SqlServerMessage{};
    message_.Number = std::int32_t(span.U32());
    message_.State = span.U8();
    message_.Class = span.U8();
    message_.Message = span.UShortLengthText();
    message_.Server = span.ByteLengthText();
    message_.Procedure = span.ByteLengthText();
    message_.LineNumber = std::int32_t(span.U32());
    in_.Skip(size);
}

void TokenReader::ReadEnvChange()
{
    const std::uint16_t size = in_.U16();
    Span span(in_.Need(size), size);
    envChange_ = EnvChangeInfo{};
    envChange_.Type = span.U8();
    switch (envChange_.Type) {
    case EnvChangeInfo::Database: case EnvChangeInfo::Language: case EnvChangeInfo::PacketSize:
        envChange_.NewText = span.ByteLengthText();
        break;
    case EnvChangeInfo::SqlCollation: case EnvChangeInfo::BeginTransaction:
        envChange_.NewBytes = span.ByteLengthBytes();
        break;
    case EnvChangeInfo::Routing: {
        const std::uint16_t valueSize = span.U16();
        Span value(span.Take(valueSize), valueSize);
        if (value.U8() != 0)
            ThrowProtocolError(QStringLiteral("routing names a protocol other than TCP"));
        envChange_.RoutingPort = value.U16();
        envChange_.RoutingHost = value.UShortLengthText();
        break;
    }
    default:
        break;  // the rest of the kinds change nothing this client keeps
    }
    in_.Skip(size);
}

void TokenReader::ReadLoginAck()
{
    const std::uint16_t size = in_.U16();
    Span span(in_.Need(size), size);
    loginAck_ = LoginAckInfo{};
    loginAck_.Interface = span.U8();
    const std::uint8_t* version = span.Take(4);
    // The version is sent most significant byte first.
    loginAck_.TdsVersion = (std::uint32_t(version[0]) << 24) | (std::uint32_t(version[1]) << 16)
        | (std::uint32_t(version[2]) << 8) | version[3];
    loginAck_.ProgramName = span.ByteLengthText();
    // Servers pad the name with NULs.
    while (loginAck_.ProgramName.endsWith(QChar(0)))
        loginAck_.ProgramName.chop(1);
    const std::uint8_t* program = span.Take(4);
    loginAck_.Major = program[0];
    loginAck_.Minor = program[1];
    loginAck_.Build = std::uint16_t((program[2] << 8) | program[3]);
    in_.Skip(size);
}

void TokenReader::ReadReturnValue()
{
    in_.U16();  // ordinal
    ReadByteLengthText(in_);
    in_.U8();   // status
    in_.U32();  // user type
    in_.U16();  // flags
    const TypeInfo type = TypeInfo::Read(in_);
    scratch_.Clear(1);
    ReadValue(in_, type, scratch_, scratch_.Cells[0]);
}

void TokenReader::ReadFeatureExtAck()
{
    featureAcks_.clear();
    // Each feature is acknowledged at most once; 256 ids bound the loop.
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t id = in_.U8();
        if (id == 0xFF)
            return;
        const std::uint32_t size = in_.U32();
        std::vector<std::uint8_t> data;
        in_.AppendTo(data, size);
        featureAcks_.append(FeatureAck{id, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()))});
    }
    ThrowProtocolError(QStringLiteral("the feature acknowledgement has no end"));
}

void TokenReader::ReadFedAuthInfo()
{
    const std::uint32_t size = in_.U32();
    std::vector<std::uint8_t> data;
    in_.AppendTo(data, size);
    Span span(data.data(), data.size());
    const std::uint32_t count = span.U32();
    fedAuthAuthority_.clear();
    fedAuthResource_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t id = span.U8();
        const std::uint32_t length = span.U32();
        const std::uint32_t offset = span.U32();
        if (offset > data.size() || length > data.size() - offset || length % 2 != 0)
            ThrowProtocolError(QStringLiteral("federated-authentication information lies outside its token"));
        const QString value = Utf16Text(data.data() + offset, length);
        if (id == 0x01)
            fedAuthAuthority_ = value;
        else if (id == 0x02)
            fedAuthResource_ = value;
    }
}

}
