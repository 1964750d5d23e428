#pragma once

#include "platform/tds/Collation.h"

#include <QString>

#include <cstdint>

namespace Quillfen::Tds {

class ReplyStream;

// The TDS data type bytes this client reads.
namespace SqlType {
constexpr std::uint8_t Null = 0x1F;
constexpr std::uint8_t Int1 = 0x30;
constexpr std::uint8_t Bit = 0x32;
constexpr std::uint8_t Int2 = 0x34;
constexpr std::uint8_t Int4 = 0x38;
constexpr std::uint8_t DateTime4 = 0x3A;
constexpr std::uint8_t Float4 = 0x3B;
constexpr std::uint8_t Money = 0x3C;
constexpr std::uint8_t DateTime = 0x3D;
constexpr std::uint8_t Float8 = 0x3E;
constexpr std::uint8_t Money4 = 0x7A;
constexpr std::uint8_t Int8 = 0x7F;
constexpr std::uint8_t Guid = 0x24;
constexpr std::uint8_t IntN = 0x26;
constexpr std::uint8_t Decimal = 0x37;
constexpr std::uint8_t Numeric = 0x3F;
constexpr std::uint8_t BitN = 0x68;
constexpr std::uint8_t DecimalN = 0x6A;
constexpr std::uint8_t NumericN = 0x6C;
constexpr std::uint8_t FloatN = 0x6D;
constexpr std::uint8_t MoneyN = 0x6E;
constexpr std::uint8_t DateTimeN = 0x6F;
constexpr std::uint8_t DateN = 0x28;
constexpr std::uint8_t TimeN = 0x29;
constexpr std::uint8_t DateTime2N = 0x2A;
constexpr std::uint8_t DateTimeOffsetN = 0x2B;
constexpr std::uint8_t Char = 0x2F;
constexpr std::uint8_t VarChar = 0x27;
constexpr std::uint8_t Binary = 0x2D;
constexpr std::uint8_t VarBinary = 0x25;
constexpr std::uint8_t BigVarBinary = 0xA5;
constexpr std::uint8_t BigVarChar = 0xA7;
constexpr std::uint8_t BigBinary = 0xAD;
constexpr std::uint8_t BigChar = 0xAF;
constexpr std::uint8_t NVarChar = 0xE7;
constexpr std::uint8_t NChar = 0xEF;
constexpr std::uint8_t Xml = 0xF1;
constexpr std::uint8_t Udt = 0xF0;
constexpr std::uint8_t Text = 0x23;
constexpr std::uint8_t Image = 0x22;
constexpr std::uint8_t NText = 0x63;
constexpr std::uint8_t Variant = 0x62;
}

// How a value's length is written in a row.
enum class ValueLength { Fixed, Byte, UShort, Long, Plp, TextPointer, Variant };

// The type of a column or returned value, as COLMETADATA describes it.
struct TypeInfo {
    std::uint8_t Type = 0;
    ValueLength Length = ValueLength::Fixed;
    std::uint32_t MaxLength = 0;  // the fixed size for fixed types
    std::uint8_t Precision = 0;
    std::uint8_t Scale = 0;
    Collation TextCollation;

    // Reads a TYPE_INFO; raises a protocol error for a type this client cannot read.
    static TypeInfo Read(ReplyStream& in);
    // The server's name for the type, such as "nvarchar" or "int".
    QString Name() const;
    // Whether size bytes is a valid non-null value of this type.
    bool IsValidSize(std::uint32_t size) const;

    bool IsUnicodeText() const
    {
        return Type == SqlType::NVarChar || Type == SqlType::NChar || Type == SqlType::NText || Type == SqlType::Xml;
    }
    bool IsByteText() const
    {
        return Type == SqlType::BigVarChar || Type == SqlType::BigChar || Type == SqlType::Text
            || Type == SqlType::VarChar || Type == SqlType::Char;
    }
};

// B_VARCHAR and US_VARCHAR: UTF-16 text with a length in characters.
QString ReadByteLengthText(ReplyStream& in);
QString ReadUShortLengthText(ReplyStream& in);
QString Utf16Text(const std::uint8_t* data, std::size_t bytes);

}
