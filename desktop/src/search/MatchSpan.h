#pragma once

#include <QtGlobal>

namespace Quillfen::Trawl {

// One match within a text, counted in UTF-16 code units of the text that was
// searched; Length is 1 or more.
struct MatchSpan {
    qint32 Start = 0;
    qint32 Length = 0;

    bool operator==(const MatchSpan&) const = default;
};

}
