#pragma once

// Readable failure output for Qt types in GoogleTest assertions.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << "bytes \"" << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* out)
{
    *out << '[';
    for (qsizetype i = 0; i < lines.size(); ++i)
        *out << (i ? ", " : "") << '"' << lines[i].toStdString() << '"';
    *out << ']';
}
QT_END_NAMESPACE
