#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One schema as read.
struct SchemaRow {
    qint32 Id = 0;
    QString Name;
    QString Owner;

    bool operator==(const SchemaRow&) const = default;
};

}
