#include "platform/tds/ValueView.h"

#include "foundation/InvalidOperationError.h"
#include "platform/tds/WireError.h"

#include <QTimeZone>

#include <cstring>

namespace Quillfen::Tds {

namespace {

std::uint64_t LittleEndian(const std::uint8_t* data, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[i];
    return value;
}

[[noreturn]] void WrongKind(const TypeInfo& type, const char* wanted)
{
    throw InvalidOperationError(
        QStringLiteral("A %1 value cannot be read as %2.").arg(type.Name(), QLatin1String(wanted)));
}

// A sql_variant's inner value; its type, as the properties describe it, goes into
// storage, which must outlive the view.
ValueView Unwrap(const ValueView& variant, TypeInfo& type)
{
    ValueView result;
    const std::uint8_t base = variant.Data[0];
    const std::uint8_t propertyBytes = variant.Data[1];
    if (2u + propertyBytes > variant.Size)
        ThrowProtocolError(QStringLiteral("a sql_variant value is cut off"));
    const std::uint8_t* properties = variant.Data + 2;
    type = TypeInfo{};
    type.Type = base;
    type.Length = ValueLength::Byte;
    const auto need = [&](std::uint8_t count) {
        if (propertyBytes != count)
            ThrowProtocolError(QStringLiteral("a sql_variant value has wrong properties"));
    };
    switch (base) {
    case SqlType::Int1: case SqlType::Bit: case SqlType::Int2: case SqlType::Int4: case SqlType::Int8:
    case SqlType::DateTime4: case SqlType::DateTime: case SqlType::Float4: case SqlType::Float8:
    case SqlType::Money4: case SqlType::Money: case SqlType::Guid: case SqlType::DateN:
        need(0);
        break;
    case SqlType::DecimalN: case SqlType::NumericN:
        need(2);
        type.Precision = properties[0];
        type.Scale = properties[1];
        if (type.Precision < 1 || type.Precision > 38 || type.Scale > type.Precision)
            ThrowProtocolError(QStringLiteral("a sql_variant decimal has an impossible precision"));
        break;
    case SqlType::TimeN: case SqlType::DateTime2N: case SqlType::DateTimeOffsetN:
        need(1);
        type.Scale = properties[0];
        if (type.Scale > 7)
            ThrowProtocolError(QStringLiteral("a sql_variant time has an impossible scale"));
        break;
    case SqlType::BigVarBinary: case SqlType::BigBinary:
        need(2);
        break;
    case SqlType::BigVarChar: case SqlType::BigChar: case SqlType::NVarChar: case SqlType::NChar:
        need(7);
        type.TextCollation.Info = std::uint32_t(LittleEndian(properties, 4));
        type.TextCollation.SortId = properties[4];
        break;
    default:
        ThrowProtocolError(QStringLiteral("a sql_variant value has an unknown base type"));
    }
    result = ValueView{&type, properties + propertyBytes, variant.Size - 2u - propertyBytes};
    const bool fixed = base == SqlType::Int1 || base == SqlType::Bit || base == SqlType::Int2
        || base == SqlType::Int4 || base == SqlType::Int8 || base == SqlType::DateTime4 || base == SqlType::DateTime
        || base == SqlType::Float4 || base == SqlType::Float8 || base == SqlType::Money4 || base == SqlType::Money;
    if (fixed) {
        static const std::uint32_t sizes[] = {1, 1, 2, 4, 8, 4, 8, 4, 8, 4, 8};
        static const std::uint8_t types[] = {SqlType::Int1,      SqlType::Bit,      SqlType::Int2,   SqlType::Int4,
                                             SqlType::Int8,      SqlType::DateTime4, SqlType::DateTime,
                                             SqlType::Float4,    SqlType::Float8,   SqlType::Money4, SqlType::Money};
        for (int i = 0; i < 11; ++i)
            if (types[i] == base && result.Size != sizes[i])
                ThrowProtocolError(QStringLiteral("a sql_variant value has an impossible length"));
        type.Length = ValueLength::Fixed;
        type.MaxLength = result.Size;
    } else if (!type.IsValidSize(result.Size)) {
        ThrowProtocolError(QStringLiteral("a sql_variant value has an impossible length"));
    }
    return result;
}

QDate DateFromDays(qint64 daysSinceYearOne)
{
    return QDate(1, 1, 1).addDays(daysSinceYearOne);
}

// Time of day in units of 10^-scale seconds, to the millisecond Qt keeps.
QTime TimeFromUnits(std::uint64_t units, std::uint8_t scale)
{
    for (int i = scale; i < 7; ++i)
        units *= 10;  // to 100 ns units
    const qint64 msecs = qint64(units / 10'000);
    return QTime::fromMSecsSinceStartOfDay(int(msecs % 86'400'000));
}

int TimeBytes(std::uint8_t scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

QString DecimalDigits(unsigned __int128 magnitude, int scale, bool negative)
{
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    while (digits.size() <= scale)
        digits.prepend(u'0');
    if (scale > 0)
        digits.insert(digits.size() - scale, u'.');
    bool zero = true;
    for (QChar c : digits)
        zero = zero && (c == u'0' || c == u'.');
    if (negative && !zero)
        digits.prepend(u'-');
    return digits;
}

}

void CheckVariant(const std::uint8_t* data, std::uint32_t size)
{
    TypeInfo variantType;
    variantType.Type = SqlType::Variant;
    TypeInfo inner;
    Unwrap(ValueView{&variantType, data, size}, inner);
}

bool ValueView::IsInteger() const
{
    switch (Type->Type) {
    case SqlType::Int1: case SqlType::Bit: case SqlType::Int2: case SqlType::Int4: case SqlType::Int8:
    case SqlType::IntN: case SqlType::BitN:
        return true;
    case SqlType::Variant:
        {
        TypeInfo innerType;
        return Unwrap(*this, innerType).IsInteger();
    }
    default:
        return false;
    }
}

qint64 ValueView::ToInteger() const
{
    switch (Type->Type) {
    case SqlType::Int1: case SqlType::Bit: case SqlType::BitN:
        return Data[0];
    case SqlType::Int2: case SqlType::Int4: case SqlType::Int8: case SqlType::IntN:
        switch (Size) {
        case 1: return Data[0];
        case 2: return qint16(LittleEndian(Data, 2));
        case 4: return qint32(LittleEndian(Data, 4));
        default: return qint64(LittleEndian(Data, 8));
        }
    case SqlType::Variant: {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToInteger();
    }
    default:
        WrongKind(*Type, "an integer");
    }
}

QString ValueView::ToDecimalText() const
{
    switch (Type->Type) {
    case SqlType::Decimal: case SqlType::Numeric: case SqlType::DecimalN: case SqlType::NumericN: {
        unsigned __int128 magnitude = 0;
        for (int i = int(Size) - 1; i >= 1; --i)
            magnitude = (magnitude << 8) | Data[i];
        return DecimalDigits(magnitude, Type->Scale, Data[0] == 0);
    }
    case SqlType::Money: case SqlType::Money4: case SqlType::MoneyN: {
        qint64 value = 0;
        if (Size == 4) {
            value = qint32(LittleEndian(Data, 4));
        } else {
            const std::uint64_t high = LittleEndian(Data, 4);
            const std::uint64_t low = LittleEndian(Data + 4, 4);
            value = qint64((high << 32) | low);
        }
        const bool negative = value < 0;
        const unsigned __int128 magnitude = negative ? (unsigned __int128)(-(__int128)value) : (unsigned __int128)value;
        return DecimalDigits(magnitude, 4, negative);
    }
    case SqlType::Variant: {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToDecimalText();
    }
    default:
        WrongKind(*Type, "a decimal");
    }
}

double ValueView::ToDouble() const
{
    switch (Type->Type) {
    case SqlType::Float4: {
        float value;
        std::memcpy(&value, Data, 4);
        return value;
    }
    case SqlType::Float8: {
        double value;
        std::memcpy(&value, Data, 8);
        return value;
    }
    case SqlType::FloatN:
        if (Size == 4) {
            float value;
            std::memcpy(&value, Data, 4);
            return value;
        } else {
            double value;
            std::memcpy(&value, Data, 8);
            return value;
        }
    case SqlType::Decimal: case SqlType::Numeric: case SqlType::DecimalN: case SqlType::NumericN:
    case SqlType::Money: case SqlType::Money4: case SqlType::MoneyN:
        return ToDecimalText().toDouble();
    case SqlType::Variant: {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToDouble();
    }
    default:
        if (IsInteger())
            return double(ToInteger());
        WrongKind(*Type, "a floating-point number");
    }
}

QDateTime ValueView::ToDateTime() const
{
    const auto utc = QTimeZone::utc();
    switch (Type->Type) {
    case SqlType::DateTime:
    case SqlType::DateTime4:
    case SqlType::DateTimeN:
        if (Size == 4) {
            const int days = int(LittleEndian(Data, 2));
            const int minutes = int(LittleEndian(Data + 2, 2));
            return QDateTime(QDate(1900, 1, 1).addDays(days), QTime(0, 0).addSecs(qint64(minutes % 1440) * 60), utc);
        } else {
            const qint32 days = qint32(LittleEndian(Data, 4));
            const std::uint64_t ticks = LittleEndian(Data + 4, 4);
            const qint64 msecs = qint64((ticks * 1000 + 150) / 300);
            return QDateTime(QDate(1900, 1, 1).addDays(days), QTime(0, 0), utc).addMSecs(msecs);
        }
    case SqlType::DateN:
        return QDateTime(DateFromDays(qint64(LittleEndian(Data, 3))), QTime(0, 0), utc);
    case SqlType::DateTime2N: {
        const int timeBytes = TimeBytes(Type->Scale);
        const QTime time = TimeFromUnits(LittleEndian(Data, timeBytes), Type->Scale);
        return QDateTime(DateFromDays(qint64(LittleEndian(Data + timeBytes, 3))), time, utc);
    }
    case SqlType::DateTimeOffsetN: {
        // The wall-clock time at the value's own offset.
        const int timeBytes = TimeBytes(Type->Scale);
        const QTime time = TimeFromUnits(LittleEndian(Data, timeBytes), Type->Scale);
        const QDateTime atUtc(DateFromDays(qint64(LittleEndian(Data + timeBytes, 3))), time, utc);
        const qint16 offset = qint16(LittleEndian(Data + timeBytes + 3, 2));
        return atUtc.addSecs(qint64(offset) * 60);
    }
    case SqlType::Variant: {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToDateTime();
    }
    default:
        WrongKind(*Type, "a date and time");
    }
}

QUuid ValueView::ToGuid() const
{
    if (Type->Type == SqlType::Variant) {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToGuid();
    }
    if (Type->Type != SqlType::Guid)
        WrongKind(*Type, "a uniqueidentifier");
    return QUuid(uint(LittleEndian(Data, 4)), ushort(LittleEndian(Data + 4, 2)), ushort(LittleEndian(Data + 6, 2)),
                 Data[8], Data[9], Data[10], Data[11], Data[12], Data[13], Data[14], Data[15]);
}

QByteArray ValueView::ToBytes() const
{
    switch (Type->Type) {
    case SqlType::Binary: case SqlType::VarBinary: case SqlType::BigBinary: case SqlType::BigVarBinary:
    case SqlType::Image: case SqlType::Udt:
        return QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
    case SqlType::Variant: {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToBytes();
    }
    default:
        WrongKind(*Type, "bytes");
    }
}

QString ValueView::ToText() const
{
    if (Type->IsUnicodeText())
        return Utf16Text(Data, Size);
    if (Type->IsByteText())
        return DecodeCodePage(Data, Size, Type->TextCollation.CodePage());
    if (Type->Type == SqlType::Variant) {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToText();
    }
    WrongKind(*Type, "text");
}

QVariant ValueView::ToVariant() const
{
    switch (Type->Type) {
    case SqlType::Bit: case SqlType::BitN:
        return QVariant(Data[0] != 0);
    case SqlType::Int1:
        return QVariant::fromValue(quint8(Data[0]));
    case SqlType::Int2: case SqlType::Int4: case SqlType::Int8: case SqlType::IntN: {
        const qint64 value = ToInteger();
        if (Size == 1)
            return QVariant::fromValue(quint8(value));
        if (Size == 2)
            return QVariant::fromValue(qint16(value));
        if (Size == 4)
            return QVariant::fromValue(qint32(value));
        return QVariant::fromValue(value);
    }
    case SqlType::Float4: case SqlType::Float8: case SqlType::FloatN:
        return QVariant(ToDouble());
    case SqlType::Decimal: case SqlType::Numeric: case SqlType::DecimalN: case SqlType::NumericN:
    case SqlType::Money: case SqlType::Money4: case SqlType::MoneyN:
        return QVariant(ToDouble());
    case SqlType::DateTime: case SqlType::DateTime4: case SqlType::DateTimeN: case SqlType::DateN:
    case SqlType::DateTime2N:
        return QVariant(ToDateTime());
    case SqlType::DateTimeOffsetN: {
        const int timeBytes = TimeBytes(Type->Scale);
        const QTime time = TimeFromUnits(LittleEndian(Data, timeBytes), Type->Scale);
        const QDateTime atUtc(DateFromDays(qint64(LittleEndian(Data + timeBytes, 3))), time, QTimeZone::utc());
        const qint16 offset = qint16(LittleEndian(Data + timeBytes + 3, 2));
        return QVariant(atUtc.toTimeZone(QTimeZone(int(offset) * 60)));
    }
    case SqlType::TimeN:
        return QVariant(TimeFromUnits(LittleEndian(Data, int(Size)), Type->Scale));
    case SqlType::Guid:
        return QVariant(ToGuid());
    case SqlType::Variant: {
        TypeInfo innerType;
        return Unwrap(*this, innerType).ToVariant();
    }
    default:
        if (Type->IsUnicodeText() || Type->IsByteText())
            return QVariant(ToText());
        return QVariant(ToBytes());
    }
}

}
