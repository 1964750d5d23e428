#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Quillfen::Testing::Tds {

// One RPC parameter as it came over the wire, its value rendered as text
// (integers in decimal, nvarchar/varchar as the text, uniqueidentifier in
// braces-free lower case, dates ISO 8601, binary as hex).
struct ReceivedParameter {
    QString Name;             // with its "@", empty for positional parameters
    QString TypeName;         // "nvarchar", "int", ...
    std::optional<QString> Value;  // nothing for NULL
    bool IsOutput = false;

    bool operator==(const ReceivedParameter&) const = default;
};

enum class RequestKind { Batch, Rpc };

// A batch or an RPC the server received, with the session it came on.
struct ReceivedRequest {
    RequestKind Kind = RequestKind::Batch;
    // The batch text; for sp_executesql its @stmt; for another RPC empty.
    QString Text;
    // For an RPC: the procedure name ("sp_executesql" for proc id 10, the
    // name as sent otherwise).
    QString ProcName;
    int ProcId = 0;
    QList<ReceivedParameter> Parameters;  // for sp_executesql: all, @stmt and @params included
    QString Login;
    QString Database;
    int ConnectionNumber = 0;

    bool operator==(const ReceivedRequest&) const = default;
};

// What a LOGIN7 carried (never the password).
struct ReceivedLogin {
    QString UserName;
    QString Database;
    QString AppName;
    QString HostName;
    QString ServerName;
    std::uint32_t TdsVersion = 0;
    std::uint32_t PacketSize = 0;
    bool UsedAccessToken = false;
    // The client's Kerberos principal ("user@REALM") once integrated sign-in
    // authenticated it; empty otherwise.
    QString KerberosPrincipal;
    bool Accepted = false;
    int ConnectionNumber = 0;

    bool operator==(const ReceivedLogin&) const = default;
};

}
