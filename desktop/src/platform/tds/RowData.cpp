#include "platform/tds/RowData.h"

#include "platform/tds/ReplyStream.h"
#include "platform/tds/ValueView.h"
#include "platform/tds/WireError.h"

#include <limits>

namespace Quillfen::Tds {

namespace {

constexpr std::uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint64_t PlpUnknownLength = 0xFFFFFFFFFFFFFFFEull;
// Values are addressed with 32-bit offsets; no SQL Server value is larger than 2 GB.
constexpr std::uint64_t MaxRowBytes = std::numeric_limits<std::uint32_t>::max();

void Take(ReplyStream& in, RowData& row, Cell& cell, std::uint64_t size)
{
    if (row.Bytes.size() + size > MaxRowBytes)
        ThrowProtocolError(QStringLiteral("a row is larger than any SQL Server row"));
    cell.Offset = std::uint32_t(row.Bytes.size());
    in.AppendTo(row.Bytes, std::size_t(size));
    cell.Size = std::uint32_t(size);
    cell.Null = false;
}

void CheckSize(const TypeInfo& type, std::uint32_t size)
{
    if (!type.IsValidSize(size))
        ThrowProtocolError(QStringLiteral("a %1 value has an impossible length").arg(type.Name()));
}

}

void ReadValue(ReplyStream& in, const TypeInfo& type, RowData& row, Cell& cell)
{
    cell = Cell{};
    switch (type.Length) {
    case ValueLength::Fixed:
        Take(in, row, cell, type.MaxLength);
        if (type.Type == SqlType::Null)
            cell.Null = true;
        return;
    case ValueLength::Byte: {
        const std::uint8_t size = in.U8();
        if (size == 0)
            return;
        CheckSize(type, size);
        Take(in, row, cell, size);
        return;
    }
    case ValueLength::UShort: {
        const std::uint16_t size = in.U16();
        if (size == 0xFFFF)
            return;
        CheckSize(type, size);
        Take(in, row, cell, size);
        return;
    }
    case ValueLength::Long: {
        const std::uint32_t size = in.U32();
        CheckSize(type, size);
        Take(in, row, cell, size);
        return;
    }
    case ValueLength::TextPointer: {
        const std::uint8_t pointer = in.U8();
        if (pointer == 0)
            return;
        in.Skip(pointer + 8u);  // text pointer and timestamp
        const std::uint32_t size = in.U32();
        CheckSize(type, size);
        Take(in, row, cell, size);
        return;
    }
    case ValueLength::Variant: {
        const std::uint32_t size = in.U32();
        if (size == 0)
            return;
        if (size < 2)
            ThrowProtocolError(QStringLiteral("a sql_variant value is cut off"));
        Take(in, row, cell, size);
        CheckVariant(row.DataOf(cell), cell.Size);
        return;
    }
    case ValueLength::Plp: {
        const std::uint64_t total = in.U64();
        if (total == PlpNull)
            return;
        cell.Offset = std::uint32_t(row.Bytes.size());
        cell.Null = false;
        std::uint64_t read = 0;
        // The announced total is not trusted for allocation: the row grows only with
        // the chunks that actually arrive.
        for (;;) {
            const std::uint32_t chunk = in.U32();
            if (chunk == 0)
                break;
            if (read + chunk > MaxRowBytes || row.Bytes.size() + chunk > MaxRowBytes)
                ThrowProtocolError(QStringLiteral("a long value is larger than any SQL Server value"));
            in.AppendTo(row.Bytes, chunk);
            read += chunk;
        }
        if (total != PlpUnknownLength && total != read)
            ThrowProtocolError(QStringLiteral("a long value's chunks do not add up to its length"));
        cell.Size = std::uint32_t(read);
        CheckSize(type, cell.Size);
        return;
    }
    }
}

}
