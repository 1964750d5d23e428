#pragma once

#include "search/DatabaseSearch.h"

#include <QList>

namespace Quillfen::Trawl {

// A whole search: one entry per target, in the order the targets were given.
struct SearchResult {
    QList<DatabaseSearch> Databases;
    // More matches were found than were kept.
    bool Capped = false;

    // The kept matches over all databases.
    qint64 Matches() const
    {
        qint64 total = 0;
        for (const DatabaseSearch& database : Databases)
            total += database.Matches.size();
        return total;
    }

    bool operator==(const SearchResult&) const = default;
};

}
