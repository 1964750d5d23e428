#pragma once

#include "search/MatchSpan.h"

#include <QList>

#include <ostream>

namespace Quillfen::Trawl {

inline void PrintTo(const MatchSpan& span, std::ostream* out)
{
    *out << '{' << span.Start << ", " << span.Length << '}';
}

}

QT_BEGIN_NAMESPACE
inline void PrintTo(const QList<Quillfen::Trawl::MatchSpan>& spans, std::ostream* out)
{
    *out << '[';
    for (qsizetype i = 0; i < spans.size(); ++i) {
        *out << (i ? ", " : "");
        Quillfen::Trawl::PrintTo(spans[i], out);
    }
    *out << ']';
}
QT_END_NAMESPACE
