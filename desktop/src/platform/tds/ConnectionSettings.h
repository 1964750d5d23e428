#pragma once

#include "platform/tds/SecretText.h"

#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>

namespace Quillfen::Tds {

// How the login proves who the user is.
enum class Authentication {
    SqlLogin,
    // The user's Kerberos ticket through GSSAPI/SPNEGO ("Windows sign-in").
    Integrated,
    // A Microsoft Entra access token from the token callback.
    AccessToken,
};

// What the server announced for federated authentication.
struct FedAuthInfo {
    QString Resource;   // the SPN, such as "https://database.windows.net/"
    QString Authority;  // the STS URL, such as "https://login.microsoftonline.com/<tenant>"
};

struct AccessTokenResult {
    QString Token;
    std::chrono::system_clock::time_point ExpiresOn;
};

// Asked during the login for an access token for the announced resource. Runs on
// the connecting thread; its exceptions end the open unchanged.
using AccessTokenCallback = std::function<AccessTokenResult(const FedAuthInfo&, std::stop_token)>;

// Everything needed to open one connection, as a typed value: nothing here is ever
// parsed out of a connection string, so a server or database name cannot inject
// settings.
struct ConnectionSettings {
    // As the user types it: host, host,port, host\instance, tcp:host, ".", "(local)",
    // "localhost", IPv4 and IPv6 literals.
    QString Server;
    // The database to open; the login fails when it is missing.
    QString Database;
    Authentication Kind = Authentication::SqlLogin;
    // For SqlLogin: the login name (trimmed) and its password.
    QString UserName;
    SecretText Password;
    // For AccessToken: asked once the server has announced its resource.
    AccessTokenCallback TokenCallback;
    // Encryption is always on; this only turns off the certificate check.
    bool TrustServerCertificate = false;
    QString ApplicationName = QStringLiteral("Quillfen");
    // One deadline for name lookup, TCP, TLS, login and any routing.
    std::chrono::milliseconds ConnectTimeout{60'000};
    int PacketSize = 8000;
};

// Test-only hooks that no user setting can reach; production code never sets them.
struct TestHooks {
    // A PEM file of extra trusted CAs for certificate checking.
    QString ExtraCaFile;
    // The SQL Server Browser port (normally UDP 1434).
    int BrowserPort = 1434;
};

}
