#pragma once

namespace Quillfen::Sql::Schema {

// What sort of table a TableInfo describes.
enum class TableKind {
    Table = 0,
    Node = 1,
    Edge = 2,
    // TableInfo::External says where its data lives.
    External = 3,
    FileTable = 4,
};

}
