#pragma once

#include "foundation/Regex.h"
#include "search/MatchSpan.h"
#include "search/SearchOptions.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace Quillfen::Trawl {

// Finds the matches of one search in any one text: an object name, a column
// name or one line of code. Built once per search or script reading and then
// shared by every thread of it; it holds nothing but the compiled expression.
class SearchMatcher {
public:
    // Checks the options' text and compiles the expression. Raises TrawlException
    // when the text is blank, spans lines, or is nothing but wildcards.
    explicit SearchMatcher(const SearchOptions& options);

    // The matches in the text, left to right and never overlapping; empty when
    // there is none. Raises TrawlException when one line takes too long, and then
    // gives nothing of what it found before.
    QList<MatchSpan> Find(QStringView text) const;

    // The regular expression a search with these options runs.
    static QString Pattern(const SearchOptions& options);

private:
    Regex regex_;
};

}
