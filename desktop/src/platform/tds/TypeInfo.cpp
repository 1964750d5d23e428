#include "platform/tds/TypeInfo.h"

#include "platform/tds/ReplyStream.h"
#include "platform/tds/WireError.h"

#include <cstring>

namespace Quillfen::Tds {

namespace {

Collation ReadCollation(ReplyStream& in)
{
    Collation collation;
    collation.Info = in.U32();
    collation.SortId = in.U8();
    return collation;
}

std::uint32_t FixedSize(std::uint8_t type)
{
    switch (type) {
    case SqlType::Null: return 0;
    case SqlType::Int1: case SqlType::Bit: return 1;
    case SqlType::Int2: return 2;
    case SqlType::Int4: case SqlType::DateTime4: case SqlType::Float4: case SqlType::Money4: return 4;
    case SqlType::Money: case SqlType::DateTime: case SqlType::Float8: case SqlType::Int8: return 8;
    default: return 0xFFFFFFFF;
    }
}

}

QString Utf16Text(const std::uint8_t* data, std::size_t bytes)
{
    if (bytes < 2)
        return QString();
    QString text(qsizetype(bytes / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (bytes / 2) * 2);
    return text;
}

QString ReadByteLengthText(ReplyStream& in)
{
    const std::size_t bytes = std::size_t(in.U8()) * 2;
    const QString text = Utf16Text(in.Need(bytes), bytes);
    in.Skip(bytes);
    return text;
}

QString ReadUShortLengthText(ReplyStream& in)
{
    const std::size_t bytes = std::size_t(in.U16()) * 2;
    const QString text = Utf16Text(in.Need(bytes), bytes);
    in.Skip(bytes);
    return text;
}

TypeInfo TypeInfo::Read(ReplyStream& in)
{
    TypeInfo info;
    info.Type = in.U8();
    const std::uint32_t fixed = FixedSize(info.Type);
    if (fixed != 0xFFFFFFFF) {
        info.Length = ValueLength::Fixed;
        info.MaxLength = fixed;
        return info;
    }
    switch (info.Type) {
    case SqlType::Guid: case SqlType::IntN: case SqlType::BitN: case SqlType::FloatN:
    case SqlType::MoneyN: case SqlType::DateTimeN: case SqlType::Char: case SqlType::VarChar:
    case SqlType::Binary: case SqlType::VarBinary:
        info.Length = ValueLength::Byte;
        info.MaxLength = in.U8();
        break;
    case SqlType::Decimal: case SqlType::Numeric: case SqlType::DecimalN: case SqlType::NumericN:
        info.Length = ValueLength::Byte;
        info.MaxLength = in.U8();
        info.Precision = in.U8();
        info.Scale = in.U8();
        if (info.Precision < 1 || info.Precision > 38 || info.Scale > info.Precision)
            ThrowProtocolError(QStringLiteral("a decimal column has an impossible precision"));
        break;
    case SqlType::DateN:
        info.Length = ValueLength::Byte;
        info.MaxLength = 3;
        break;
    case SqlType::TimeN: case SqlType::DateTime2N: case SqlType::DateTimeOffsetN:
        info.Length = ValueLength::Byte;
        info.Scale = in.U8();
        if (info.Scale > 7)
            ThrowProtocolError(QStringLiteral("a time column has an impossible scale"));
        break;
    case SqlType::BigVarBinary: case SqlType::BigBinary:
        info.MaxLength = in.U16();
        info.Length = info.MaxLength == 0xFFFF ? ValueLength::Plp : ValueLength::UShort;
        break;
    case SqlType::BigVarChar: case SqlType::BigChar: case SqlType::NVarChar: case SqlType::NChar:
        info.MaxLength = in.U16();
        info.Length = info.MaxLength == 0xFFFF ? ValueLength::Plp : ValueLength::UShort;
        info.TextCollation = ReadCollation(in);
        break;
    case SqlType::Text: case SqlType::NText:
        info.Length = ValueLength::TextPointer;
        info.MaxLength = in.U32();
        info.TextCollation = ReadCollation(in);
        break;
    case SqlType::Image:
        info.Length = ValueLength::TextPointer;
        info.MaxLength = in.U32();
        break;
    case SqlType::Xml:
        info.Length = ValueLength::Plp;
        if (in.U8() != 0) {
            ReadByteLengthText(in);    // database
            ReadByteLengthText(in);    // owning schema
            ReadUShortLengthText(in);  // schema collection
        }
        break;
    case SqlType::Udt:
        info.Length = ValueLength::Plp;
        info.MaxLength = in.U16();
        ReadByteLengthText(in);    // database
        ReadByteLengthText(in);    // schema
        ReadByteLengthText(in);    // type
        ReadUShortLengthText(in);  // assembly-qualified name
        break;
    case SqlType::Variant:
        info.Length = ValueLength::Variant;
        info.MaxLength = in.U32();
        break;
    default:
        ThrowProtocolError(QStringLiteral("a column has an unknown data type"));
    }
    return info;
}

bool TypeInfo::IsValidSize(std::uint32_t size) const
{
    switch (Type) {
    case SqlType::IntN: return size == 1 || size == 2 || size == 4 || size == 8;
    case SqlType::BitN: return size == 1;
    case SqlType::FloatN: case SqlType::MoneyN: case SqlType::DateTimeN: return size == 4 || size == 8;
    case SqlType::Guid: return size == 16;
    case SqlType::Decimal: case SqlType::Numeric: case SqlType::DecimalN: case SqlType::NumericN:
        return size == 5 || size == 9 || size == 13 || size == 17;
    case SqlType::DateN: return size == 3;
    case SqlType::TimeN: return size == (Scale <= 2 ? 3u : Scale <= 4 ? 4u : 5u);
    case SqlType::DateTime2N: return size == (Scale <= 2 ? 6u : Scale <= 4 ? 7u : 8u);
    case SqlType::DateTimeOffsetN: return size == (Scale <= 2 ? 8u : Scale <= 4 ? 9u : 10u);
    case SqlType::NVarChar: case SqlType::NChar: case SqlType::NText: case SqlType::Xml: return size % 2 == 0;
    default: return true;
    }
}

QString TypeInfo::Name() const
{
    switch (Type) {
    case SqlType::Null: return QStringLiteral("null");
    case SqlType::Int1: return QStringLiteral("tinyint");
    case SqlType::Bit: case SqlType::BitN: return QStringLiteral("bit");
    case SqlType::Int2: return QStringLiteral("smallint");
    case SqlType::Int4: return QStringLiteral("int");
    case SqlType::Int8: return QStringLiteral("bigint");
    case SqlType::IntN:
        switch (MaxLength) {
        case 1: return QStringLiteral("tinyint");
        case 2: return QStringLiteral("smallint");
        case 8: return QStringLiteral("bigint");
        default: return QStringLiteral("int");
        }
    case SqlType::DateTime4: return QStringLiteral("smalldatetime");
    case SqlType::DateTime: return QStringLiteral("datetime");
    case SqlType::DateTimeN: return MaxLength == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    case SqlType::Float4: return QStringLiteral("real");
    case SqlType::Float8: return QStringLiteral("float");
    case SqlType::FloatN: return MaxLength == 4 ? QStringLiteral("real") : QStringLiteral("float");
    case SqlType::Money4: return QStringLiteral("smallmoney");
    case SqlType::Money: return QStringLiteral("money");
    case SqlType::MoneyN: return MaxLength == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
    case SqlType::Guid: return QStringLiteral("uniqueidentifier");
    case SqlType::Decimal: case SqlType::DecimalN: return QStringLiteral("decimal");
    case SqlType::Numeric: case SqlType::NumericN: return QStringLiteral("numeric");
    case SqlType::DateN: return QStringLiteral("date");
    case SqlType::TimeN: return QStringLiteral("time");
    case SqlType::DateTime2N: return QStringLiteral("datetime2");
    case SqlType::DateTimeOffsetN: return QStringLiteral("datetimeoffset");
    case SqlType::Char: case SqlType::BigChar: return QStringLiteral("char");
    case SqlType::VarChar: case SqlType::BigVarChar: return QStringLiteral("varchar");
    case SqlType::Binary: case SqlType::BigBinary: return QStringLiteral("binary");
    case SqlType::VarBinary: case SqlType::BigVarBinary: return QStringLiteral("varbinary");
    case SqlType::NVarChar: return QStringLiteral("nvarchar");
    case SqlType::NChar: return QStringLiteral("nchar");
    case SqlType::Xml: return QStringLiteral("xml");
    case SqlType::Udt: return QStringLiteral("udt");
    case SqlType::Text: return QStringLiteral("text");
    case SqlType::NText: return QStringLiteral("ntext");
    case SqlType::Image: return QStringLiteral("image");
    case SqlType::Variant: return QStringLiteral("sql_variant");
    default: return QStringLiteral("unknown");
    }
}

}
