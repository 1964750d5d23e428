#pragma once

#include "search/MatchSpan.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace Quillfen::Trawl {

// A code line cut to what a result list shows: trimmed of white space, and for a
// long line a window of 400 UTF-16 units starting 120 before the first match
// (shifted left when the line ends within it), with "..." where it was cut. The
// spans are re-based onto the clipped text; spans not wholly inside the window are
// dropped.
struct Clip {
    static constexpr qsizetype LeadIn = 120;
    static constexpr qsizetype Window = 400;

    QString Text;
    QList<MatchSpan> Spans;

    static Clip Of(QStringView line, const QList<MatchSpan>& spans);

    bool operator==(const Clip&) const = default;
};

}
