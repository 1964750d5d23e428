#include "core/Diagnostics/LogHeader.h"

#include "BuildSettings.h"
#include "foundation/InvariantFormat.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QVersionNumber>
#include <QtGlobal>

namespace Quillfen::Core::Diagnostics {

QString LogHeader::ProgramName()
{
    // Qt names the application after its executable unless the program sets a
    // name itself; before an application object exists there may be no name.
    const QString name = QCoreApplication::applicationName().trimmed();
    return name.isEmpty() ? QStringLiteral("quillfen") : name;
}

QString LogHeader::ProgramVersion()
{
    QString text = QCoreApplication::applicationVersion().trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(BuildSettings::Version).trimmed();
    const QVersionNumber version = QVersionNumber::fromString(text);
    if (version.isNull())
        return QStringLiteral("unknown");
    return QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
}

QStringList LogHeader::Lines(const QDateTime& started, qint64 processId)
{
    return {
        QStringLiteral("Quillfen diagnostics log for %1 %2").arg(ProgramName(), ProgramVersion()),
        QStringLiteral("Started %1 %2, process %3")
            .arg(LocalStamp(started, QStringLiteral("yyyy-MM-dd HH:mm:ss")), UtcOffset(started))
            .arg(processId),
        QStringLiteral("System: %1 (%2), Qt %3")
            .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion())),
        QStringLiteral("Passwords, connection strings, tokens and row values are never written here. Times are UTC."),
    };
}

}
