#include "core/Updates/ReleaseVersion.h"

#include <QStringList>

#include <limits>

namespace Quillfen::Core::Updates {

std::optional<ReleaseVersion> ReleaseVersion::Parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 4)
        return std::nullopt;
    ReleaseVersion version;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty())
            return std::nullopt;
        qint64 value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
            if (value > std::numeric_limits<int>::max())
                return std::nullopt;
        }
        version.parts_[i] = static_cast<int>(value);
    }
    return version;
}

}
