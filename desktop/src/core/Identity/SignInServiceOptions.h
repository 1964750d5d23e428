#pragma once

#include "platform/entra/BrowserLauncher.h"
#include "platform/entra/EntraSettings.h"
#include "platform/http/HttpClientOptions.h"

#include <QString>

#include <chrono>

namespace Quillfen::Core::Identity {

// The sign-in layer's own defaults: the program leaves them as they are; tests
// point them at loopback stand-ins and a token cache of their own.
struct SignInServiceOptions {
    Entra::EntraSettings Entra = Entra::EntraSettings::Default();
    // The persistent token cache's name.
    QString CacheName = QStringLiteral("quillfen");
    Entra::BrowserLauncher Launcher = Entra::OpenInSystemBrowser;
    Http::HttpClientOptions Http;
    std::chrono::milliseconds AzureCliTimeout = std::chrono::seconds(60);
};

}
