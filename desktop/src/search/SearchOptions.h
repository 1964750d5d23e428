#pragma once

#include "search/SearchKind.h"

#include <QSet>
#include <QString>

namespace Quillfen::Trawl {

// What a search looks for, in which kinds of object, where, how it matches and
// how many matches it keeps. Give only the fields that differ from the defaults:
//   SearchOptions{.Text = u"Cust*"_s, .Wildcards = true}
struct SearchOptions {
    // Used exactly as given, never trimmed.
    QString Text;
    QSet<SearchKind> Kinds = AllKinds();
    bool Names = true;
    bool Columns = true;
    bool Code = true;
    bool MatchCase = false;
    // A match may not touch a word character or "@", "#" or "$" on either side.
    bool WholeWord = false;
    // "*" and "?" in Text are wildcards.
    bool Wildcards = false;
    qint32 MaxMatches = 2000;

    bool operator==(const SearchOptions&) const = default;

    static QSet<SearchKind> AllKinds() { return QSet<SearchKind>(AllSearchKinds.begin(), AllSearchKinds.end()); }
};

}
