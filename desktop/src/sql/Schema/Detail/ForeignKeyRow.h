#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One foreign key as read; its column pairs come in other rows.
struct ForeignKeyRow {
    QString Name;
    QString ReferencedSchema;
    QString ReferencedTable;
    QString OnDelete;
    QString OnUpdate;
    bool IsDisabled = false;
    bool IsNotTrusted = false;

    bool operator==(const ForeignKeyRow&) const = default;
};

}
