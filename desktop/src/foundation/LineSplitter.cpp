#include "foundation/LineSplitter.h"

namespace Quillfen {

QList<QStringView> SplitLineViews(QStringView text)
{
    QList<QStringView> lines;
    ForEachLine(text, [&](int, QStringView line) { lines.append(line); });
    return lines;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    ForEachLine(text, [&](int, QStringView line) { lines.append(line.toString()); });
    return lines;
}

}
