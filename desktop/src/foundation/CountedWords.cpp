#include "foundation/CountedWords.h"

#include <QLocale>

namespace Quillfen {

QString CountedWords(qint64 count, const QString& singular, const QString& plural)
{
    return QLocale().toString(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

}
