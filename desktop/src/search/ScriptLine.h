#pragma once

#include "search/MatchSpan.h"

#include <QList>

namespace Quillfen::Trawl {

// One matching line of an object's script.
struct ScriptLine {
    // 1-based, counted as the script view counts lines.
    qint32 Line = 0;
    // Within the whole, unclipped line; never empty.
    QList<MatchSpan> Spans;

    bool operator==(const ScriptLine&) const = default;
};

}
