#pragma once

#include "support/tds/ReceivedRequest.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace Quillfen::Testing::Tds {

struct PreloginRequest {
    std::uint8_t Encryption = 0x02;  // ENCRYPT_NOT_SUP when absent
    bool FedAuthRequired = false;
    bool HasFedAuthOption = false;
};

struct Login7Request {
    std::uint32_t TdsVersion = 0;
    std::uint32_t PacketSize = 4096;
    QString HostName;
    QString UserName;
    QString Password;
    QString AppName;
    QString ServerName;
    QString Language;
    QString Database;
    bool IntegratedSecurity = false;
    // The client's first SPNEGO token, for integrated sign-in.
    QByteArray Sspi;
    // FEDAUTH feature: the access token when the security-token library is used.
    std::optional<QString> AccessToken;
    bool FedAuthEcho = false;
    bool AskedFedAuth = false;
    // FEDAUTH with the ADAL library: the token comes in a later message, after
    // the server named the STS and the resource.
    std::optional<std::uint8_t> AdalWorkflow;
};

// Parsers of what clients send; each throws MalformedInput on bad bytes.
namespace ClientMessages {
PreloginRequest ParsePrelogin(const QByteArray& data);
QByteArray PreloginReply(std::uint8_t encryption, bool fedAuthRequired);
Login7Request ParseLogin7(const QByteArray& data);
QString DeobfuscatePassword(const QByteArray& bytes);
// The token of a FEDAUTH message (packet type 0x08).
QString ParseFedAuthToken(const QByteArray& data);
// The FEDAUTHINFO token naming where a token comes from and what it is for.
QByteArray FedAuthInfo(const QString& stsUrl, const QString& spn);
// The text of a SQL batch, after its ALL_HEADERS.
QString ParseBatch(const QByteArray& data);
// The first RPC of an RPC message with its parameters.
ReceivedRequest ParseRpc(const QByteArray& data);
}

}
