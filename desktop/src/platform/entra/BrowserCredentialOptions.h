#pragma once

#include "platform/entra/AuthenticationRecord.h"
#include "platform/entra/BrowserLauncher.h"
#include "platform/entra/EntraSettings.h"
#include "platform/http/HttpClientOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Entra {

struct BrowserCredentialOptions {
    EntraSettings Settings = EntraSettings::Default();
    // The remembered account whose tokens are renewed silently; none before the
    // first sign-in.
    std::optional<AuthenticationRecord> Record;
    // Whether a token request may open the browser by itself when no account is
    // remembered or Entra ID asks for a fresh sign-in.
    bool AllowAutomaticAuthentication = false;
    // The token cache: refresh tokens in the Secret Service item of this name.
    QString CacheName = QStringLiteral("quillfen");
    // Tenants besides the account's own that tokens may be asked for; "*" allows any.
    QStringList AdditionallyAllowedTenants;
    // The tenant of the interactive sign-in; nothing: "organizations".
    std::optional<QString> TenantId;
    BrowserLauncher Launcher = OpenInSystemBrowser;
    Http::HttpClientOptions Http;
};

}
