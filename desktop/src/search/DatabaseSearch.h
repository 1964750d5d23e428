#pragma once

#include "search/SearchMatch.h"
#include "sql/SqlTarget.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace Quillfen::Trawl {

// The outcome of a search for one database.
struct DatabaseSearch {
    Sql::SqlTarget Target;
    // The kept matches, in the order found.
    QList<SearchMatch> Matches;
    // Catalog objects read (every kind, ticked or not, types included); 0 when the
    // database failed.
    qint32 Objects = 0;
    // Notes about code that was not searched.
    QStringList Notes;
    // Why searching the database failed; then Matches and Notes are empty.
    std::optional<QString> Error;

    bool operator==(const DatabaseSearch&) const = default;
};

}
