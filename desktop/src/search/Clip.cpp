#include "search/Clip.h"

#include <algorithm>

namespace Quillfen::Trawl {

Clip Clip::Of(QStringView line, const QList<MatchSpan>& spans)
{
    static const QString mark = QStringLiteral("...");
    const qsizetype length = line.size();
    qsizetype lead = 0;
    while (lead < length && line[lead].isSpace())
        ++lead;
    qsizetype contentEnd = length;
    while (contentEnd > 0 && line[contentEnd - 1].isSpace())
        --contentEnd;

    const qsizetype firstStart = spans.isEmpty() ? 0 : spans.first().Start;
    const qsizetype start = std::max(lead, std::min(firstStart - LeadIn, length - Window));
    // A line of nothing but white space has its content end before its lead; it
    // then clips to nothing rather than to a negative range.
    const qsizetype end = std::max(start, std::min(contentEnd, start + Window));

    Clip clip;
    const bool cutBefore = start > lead;
    if (cutBefore)
        clip.Text += mark;
    clip.Text += line.sliced(start, end - start);
    if (contentEnd > end)
        clip.Text += mark;

    const qsizetype shift = cutBefore ? mark.size() : 0;
    for (const MatchSpan& span : spans) {
        if (span.Start >= start && span.Start + span.Length <= end)
            clip.Spans.append(MatchSpan{static_cast<qint32>(span.Start - start + shift), span.Length});
    }
    return clip;
}

}
