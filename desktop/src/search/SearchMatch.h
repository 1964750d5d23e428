#pragma once

#include "search/MatchSpan.h"
#include "search/SearchKind.h"
#include "search/SearchPlace.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Trawl {

// One matching name, column name or code line of one object.
struct SearchMatch {
    QString Schema;
    QString Name;
    SearchKind Kind = SearchKind::Table;
    SearchPlace Place = SearchPlace::Name;
    // The column's name for a Column match; nothing otherwise.
    std::optional<QString> Column;
    // The 1-based line within the object's code for a Code match; nothing otherwise.
    std::optional<qint32> Line;
    // What the spans refer to: the name as matched, the column name, or the clipped
    // code line.
    QString Text;
    // Left to right within Text; a clipped code line may have none.
    QList<MatchSpan> Spans;
    // A trigger's table or view, copied onto every match of the object.
    std::optional<QString> Parent;

    QString FullName() const { return Schema + QLatin1Char('.') + Name; }

    bool operator==(const SearchMatch&) const = default;
};

}
