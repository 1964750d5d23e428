#include "core/Paths/QuillfenLinks.h"

#include "BuildSettings.h"

#include <QByteArray>

namespace Quillfen::Core {

QString QuillfenLinks::Help(const QString& topic)
{
    return QString::fromUtf8(BuildSettings::HelpBase) + topic.trimmed();
}

QString QuillfenLinks::SupportMail(const std::optional<QString>& subject)
{
    const QString link = QStringLiteral("mailto:") + QString::fromUtf8(BuildSettings::SupportMail);
    const QString trimmed = subject ? subject->trimmed() : QString();
    if (trimmed.isEmpty())
        return link;
    // Only the unreserved marks stay as they are, so "&", "#" or "?" in a subject
    // cannot end it early, and a space is %20 rather than "+", which mail
    // programs would show literally.
    const QByteArray encoded = trimmed.toUtf8().toPercentEncoding();
    return link + QStringLiteral("?subject=") + QString::fromLatin1(encoded);
}

}
