#include "foundation/InvariantFormat.h"

#include <QLocale>

namespace Quillfen {

QString UtcLogTime(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString LocalStamp(const QDateTime& time, const QString& format)
{
    return QLocale::c().toString(time.toLocalTime(), format);
}

QString UtcOffset(const QDateTime& time)
{
    const int seconds = time.toLocalTime().offsetFromUtc();
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}
