#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Quillfen::Core::Diagnostics {

// The running program as the diagnostics log names it. Used only by DiagnosticLog.
class LogHeader {
public:
    LogHeader() = delete;

    // The program's name, "quillfen" when it cannot be had.
    static QString ProgramName();
    // The program's version as major.minor.build, "unknown" when it cannot be had.
    static QString ProgramVersion();
    // The four lines that open a log file.
    static QStringList Lines(const QDateTime& started, qint64 processId);
};

}
