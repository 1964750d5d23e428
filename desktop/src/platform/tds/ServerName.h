#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Tds {

// A server as the user typed it, taken apart: "host", "host,port", "host\instance",
// "tcp:host,port", ".", "(local)", "localhost", "10.0.0.5", "::1", "[::1],1500".
struct ServerName {
    QString Host;                     // a name or an IP literal, without brackets
    std::optional<int> Port;          // when given after a comma
    std::optional<QString> Instance;  // when given after a backslash and no port

    // The port to connect to when neither a port nor an instance is given.
    static constexpr int DefaultPort = 1433;

    bool operator==(const ServerName&) const = default;

    // Raises ArgumentError for an empty name, a bad port or a protocol other than tcp.
    static ServerName Parse(const QString& text);
    bool IsIpLiteral() const;
};

}
