#include "platform/entra/EntraSettings.h"

#include "BuildSettings.h"

namespace Quillfen::Entra {

EntraSettings EntraSettings::Default()
{
    QString host = QString::fromUtf8(BuildSettings::EntraAuthorityHost);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return {host, QString::fromUtf8(BuildSettings::EntraClientId)};
}

}
