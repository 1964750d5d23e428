#pragma once

#include "search/SearchKind.h"
#include "search/SearchMatch.h"
#include "search/SearchResult.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Trawl {

// A search result as plain text lines, and the words for object kinds.
class SearchReport {
public:
    // Per database a head line, its match lines and its notes; then one summary line.
    static QStringList Lines(const SearchResult& result);
    // One match: "dbo.trgOrders (trigger on dbo.Orders) line 12: INSERT INTO dbo.Audit".
    static QString Line(const SearchMatch& match);
    // The kind's word: its name in lower case, the same under every locale.
    static QString Kind(SearchKind kind);
    // The kind of a singular or plural word, trimmed and ignoring case; nothing for
    // any other text.
    static std::optional<SearchKind> ParseKind(const QString& word);
    // "1 match", "1,234 matches" in the user's locale.
    static QString Count(qint64 count, const QString& one, const QString& many);
};

}
