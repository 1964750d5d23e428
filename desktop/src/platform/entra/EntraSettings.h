#pragma once

#include <QString>

namespace Quillfen::Entra {

// Where sign-ins go and as which application. The defaults are the build settings;
// tests point the host at a loopback server.
struct EntraSettings {
    // Scheme and host, without a closing slash: "https://login.microsoftonline.com".
    QString AuthorityHost;
    QString ClientId;

    static EntraSettings Default();

    bool operator==(const EntraSettings&) const = default;
};

}
