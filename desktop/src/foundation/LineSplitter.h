#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

namespace Quillfen {

// Lines of code end at CR LF, a lone CR or a lone LF; empty lines are kept, a text
// ending with a line end has an empty last line, and an empty text is one empty
// line. The search, the script view and the colouring all count lines this way, so
// a match's line number and the line the script view marks are the same line.

// Calls visit(lineNumber, line) for every line, numbered from 1.
template <typename Visit>
void ForEachLine(QStringView text, Visit&& visit)
{
    qsizetype start = 0;
    int number = 1;
    const qsizetype size = text.size();
    const QChar* data = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i].unicode();
        if (unit != u'\n' && unit != u'\r')
            continue;
        visit(number++, text.sliced(start, i - start));
        if (unit == u'\r' && i + 1 < size && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    visit(number, text.sliced(start));
}

// The lines as views into the text.
QList<QStringView> SplitLineViews(QStringView text);
// The lines as copies.
QStringList SplitLines(QStringView text);

}
