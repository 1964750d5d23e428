#pragma once

#include "support/tds/ServerMessage.h"
#include "support/tds/SqlValue.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Quillfen::Testing::Tds {

// Produces row Index of a streamed result set into Row; returns false when
// there are no more rows. Called on the connection's thread, one row at a
// time, so that a reply of any size never sits in memory whole.
using RowSource = std::function<bool(std::int64_t index, SqlRow& row)>;

// An ERROR token placed inside a result set after AfterRows rows; the result
// set then ends (DONE with the error bit) and the reply goes on with the next
// result set unless EndsReply is set.
struct ErrorAfterRows {
    std::int64_t AfterRows = 0;
    ServerMessage Message;
    bool EndsReply = true;
};

struct ResultSet {
    QList<ColumnSpec> Columns;
    QList<SqlRow> Rows;       // sent first
    RowSource Source;         // then, when set, the streamed rows
    std::optional<ErrorAfterRows> Error;
};

}
