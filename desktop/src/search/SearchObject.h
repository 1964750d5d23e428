#pragma once

#include "search/SearchColumn.h"
#include "search/SearchKind.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Trawl {

// One catalog object of a database as the search sees it, with its columns.
// Texts are the server's, unchanged (case and blanks kept).
struct SearchObject {
    QString Schema;
    // Without the schema.
    QString Name;
    SearchKind Kind = SearchKind::Table;
    // For a trigger: its table or view as schema "." name; nothing otherwise.
    std::optional<QString> Parent;
    // The code as the catalog gives it; nothing when it gives none (encrypted,
    // implemented in an assembly, or not visible to the login).
    std::optional<QString> Definition;
    bool IsEncrypted = false;
    // Tables and views only, in column order; empty for every other kind.
    QList<SearchColumn> Columns;

    QString FullName() const { return Schema + QLatin1Char('.') + Name; }
    bool HasCode() const { return Trawl::HasCode(Kind); }

    bool operator==(const SearchObject&) const = default;
};

}
