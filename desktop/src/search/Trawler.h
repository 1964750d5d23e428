#pragma once

#include "search/Clip.h"
#include "search/ScriptLine.h"
#include "search/SearchMatch.h"
#include "search/SearchMatcher.h"
#include "search/SearchObject.h"
#include "search/SearchOptions.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace Quillfen::Trawl {

// The in-memory searcher: matches the names, column names and code lines of one
// database's catalog. Stateless; safe to call from several threads with one matcher.
class Trawler {
public:
    struct Outcome {
        // The kept matches, at most MaxMatches, in catalog order.
        QList<SearchMatch> Matches;
        // At most two notes about code that was not searched.
        QStringList Notes;
        // More matches were found than were kept.
        bool Capped = false;

        bool operator==(const Outcome&) const = default;
    };

    // Searches every object of the chosen kinds, to the end of the catalog, and keeps
    // the first MaxMatches matches. Only the kept matches are ever held, so a search
    // for a common letter over a large catalog costs no more memory than its result.
    // Raises TrawlException when the matcher times out; nothing partial is given.
    static Outcome Search(const QList<SearchObject>& objects, const SearchOptions& options,
                          const SearchMatcher& matcher);

    // Calls onMatch with each Code match of the object, line by line; onMatch gives
    // false to stop early.
    static void CodeMatches(const SearchObject& object, const SearchMatcher& matcher,
                            const std::function<bool(SearchMatch&&)>& onMatch);

    // The matching lines of a script, whole and unclipped, in line order.
    static QList<ScriptLine> Lines(QStringView script, const SearchMatcher& matcher);

    static Trawl::Clip Clip(QStringView line, const QList<MatchSpan>& spans) { return Trawl::Clip::Of(line, spans); }
    // The lines of a text, cut at CR LF, CR and LF; empty lines kept.
    static QStringList Split(QStringView text);
    // "1 object", "1,234 objects" in the user's locale.
    static QString Count(qint64 count, const QString& one, const QString& many);
    // Up to five names joined with ", "; with more, "and N more" after the fifth.
    static QString Names(const QStringList& names);
};

}
