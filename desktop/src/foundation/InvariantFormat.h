#pragma once

#include <QDateTime>
#include <QString>

namespace Quillfen {

// Times for logs, reports and file names: never the user's locale.

// The UTC time as "yyyy-MM-dd HH:mm:ss.fff", the stamp of every log line.
QString UtcLogTime(const QDateTime& time);
// The local time in the given Qt date-time format, with invariant digits and names.
QString LocalStamp(const QDateTime& time, const QString& format);
// The local time's offset from UTC as "+hh:mm" or "-hh:mm".
QString UtcOffset(const QDateTime& time);

}
