#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Small readers for the files the diagnostics log writes.
namespace LogFiles {

inline QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a file whose lines end with CR LF; the empty text after the last
// line ending is dropped.
inline QStringList LinesOf(const QString& path)
{
    QStringList lines = QString::fromUtf8(BytesOf(path)).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The messages of one area, without time stamp and area word; an error's inner
// errors and stack, on lines of their own, are left out.
inline QStringList LinesOfArea(const QString& path, const QString& area)
{
    const QString marker = QStringLiteral("Z [") + area + QStringLiteral("] ");
    QStringList lines;
    for (const QString& line : LinesOf(path)) {
        if (line.indexOf(marker) == 23)
            lines.append(line.mid(23 + marker.size()));
    }
    return lines;
}

inline unsigned ModeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777u) : 0u;
}

// The time stamp, area and separator that open every log line.
inline QRegularExpression LinePattern(const QString& area, const QString& rest)
{
    return QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[")
                              + QRegularExpression::escape(area) + QStringLiteral("\\] ") + rest + QStringLiteral("$"));
}

}
