#pragma once

#include <QtGlobal>

namespace Quillfen::Sql::Schema {

// The space a table uses, in kilobytes (one page is 8 KB).
struct TableSpace {
    qint64 Rows = 0;
    qint64 ReservedKb = 0;
    qint64 UsedKb = 0;
    qint64 DataKb = 0;

    qint64 IndexKb() const { return UsedKb - DataKb > 0 ? UsedKb - DataKb : 0; }
    qint64 UnusedKb() const { return ReservedKb - UsedKb > 0 ? ReservedKb - UsedKb : 0; }

    bool operator==(const TableSpace&) const = default;
};

}
