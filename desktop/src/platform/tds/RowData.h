#pragma once

#include "platform/tds/TypeInfo.h"

#include <cstdint>
#include <vector>

namespace Quillfen::Tds {

class ReplyStream;

// One column's value inside RowData: a span of its bytes as the wire had them.
struct Cell {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    bool Null = true;
};

// The current row: every value's raw bytes in one buffer that is reused row after
// row, so reading a row allocates nothing once the buffer has grown; values are
// converted only when a getter asks.
struct RowData {
    std::vector<std::uint8_t> Bytes;
    std::vector<Cell> Cells;

    void Clear(std::size_t columns)
    {
        Bytes.clear();
        Cells.assign(columns, Cell{});
    }
    const std::uint8_t* DataOf(const Cell& cell) const { return Bytes.data() + cell.Offset; }
};

// Reads one value of the type from the stream into the row; PLP chunks are joined
// as they arrive. Raises a protocol error for a length the type cannot have.
void ReadValue(ReplyStream& in, const TypeInfo& type, RowData& row, Cell& cell);

}
