#include "platform/entra/BrowserLauncher.h"

#include "platform/entra/AuthenticationFailedError.h"

#include <QProcess>

namespace Quillfen::Entra {

void OpenInSystemBrowser(const QUrl& address)
{
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {address.toString(QUrl::FullyEncoded)}))
        throw AuthenticationFailedError(QStringLiteral("The system browser could not be opened to sign in: xdg-open could "
                                                       "not be started."));
}

}
