#include "platform/tds/TdsConnection.h"

#include "foundation/ArgumentError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/OperationCanceled.h"
#include "foundation/Wipe.h"
#include "platform/tds/BrowserClient.h"
#include "platform/tds/HostLookup.h"
#include "platform/tds/Login7.h"
#include "platform/tds/Packet.h"
#include "platform/tds/PreLogin.h"
#include "platform/tds/ReplyStream.h"
#include "platform/tds/Requests.h"
#include "platform/tds/ServerName.h"
#include "platform/tds/SpnegoContext.h"
#include "platform/tds/TdsDataReader.h"
#include "platform/tds/TokenReader.h"
#include "platform/tds/WireError.h"

#include <QSysInfo>

#include <unistd.h>

namespace Quillfen::Tds {

namespace {

// A routed login may be sent on once more; more hops than this is a loop.
constexpr int MaxRoutingHops = 5;
// How long the acknowledgement of an ATTENTION may take before the connection is
// given up.
constexpr std::chrono::seconds AttentionDrainLimit{5};
// DONE token with its status, as the last 13 bytes of an attention acknowledgement.
constexpr std::size_t DoneTokenSize = 13;

// The FEDAUTH login feature: the token comes from the library the application
// uses (ADAL/MSAL, 0x02), asked for after the server says where (workflow 0x03, as
// current clients send for tokens the application obtains itself).
QByteArray FedAuthFeature(bool echoServerRequirement)
{
    QByteArray feature;
    feature.append(char(0x02));
    feature.append(QByteArray::fromHex("02000000"));
    feature.append(char((0x02 << 1) | (echoServerRequirement ? 1 : 0)));
    feature.append(char(0x03));
    feature.append(char(0xFF));
    return feature;
}

// The FEDAUTH token message: its length, then the token as UTF-16 with its length.
QByteArray FedAuthTokenMessage(const QString& token)
{
    const std::uint32_t tokenBytes = std::uint32_t(token.size()) * 2;
    QByteArray out;
    // Sized once, so that no reallocation leaves a copy of the token behind.
    out.reserve(8 + qsizetype(tokenBytes));
    const auto appendU32 = [&out](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    appendU32(4 + tokenBytes);
    appendU32(tokenBytes);
    out.append(reinterpret_cast<const char*>(token.utf16()), qsizetype(tokenBytes));
    return out;
}

QString FormatVersion(const LoginAckInfo& ack)
{
    return QStringLiteral("%1.%2.%3")
        .arg(ack.Major, 2, 10, QLatin1Char('0'))
        .arg(ack.Minor, 2, 10, QLatin1Char('0'))
        .arg(ack.Build, 4, 10, QLatin1Char('0'));
}

}

std::unique_ptr<Connection> Connection::Open(const ConnectionSettings& settings, std::stop_token stop,
                                             const TestHooks& hooks)
{
    auto connection = std::make_unique<TdsConnection>();
    connection->Connect(settings, std::move(stop), hooks);
    return connection;
}

TdsConnection::~TdsConnection()
{
    Close();
}

void TdsConnection::Close()
{
    if (activeReader_) {
        activeReader_->Detach();
        activeReader_ = nullptr;
    }
    if (channel_)
        channel_->Close();
    usable_ = false;
}

void TdsConnection::MarkBroken()
{
    usable_ = false;
    if (channel_)
        channel_->Close();
}

void TdsConnection::ReaderDone(TdsDataReader* reader)
{
    if (activeReader_ == reader)
        activeReader_ = nullptr;
}

void TdsConnection::Connect(const ConnectionSettings& settings, std::stop_token stop, const TestHooks& hooks)
{
    if (settings.Kind == Authentication::SqlLogin && settings.UserName.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("A SQL login needs a user name."), QStringLiteral("UserName"));
    if (settings.Kind == Authentication::AccessToken && !settings.TokenCallback)
        throw ArgumentError(QStringLiteral("Entra sign-in to SQL needs an access-token callback."),
                            QStringLiteral("TokenCallback"));

    // The login message addresses its texts with 16-bit offsets, and SQL Server
    // takes names and passwords of at most 128 characters.
    constexpr qsizetype MaxLoginText = 128;
    if (settings.UserName.trimmed().size() > MaxLoginText || settings.Password.Size() > MaxLoginText
        || settings.Database.size() > MaxLoginText || settings.ApplicationName.size() > MaxLoginText)
        throw ArgumentError(QStringLiteral("A login name, password, database or application name is longer than "
                                           "SQL Server accepts (128 characters)."),
                            QStringLiteral("settings"));
    const Deadline deadline = Deadline::After(settings.ConnectTimeout);
    const ServerName target = ServerName::Parse(settings.Server);
    try {
        QString host = target.Host;
        int port = target.Port.value_or(ServerName::DefaultPort);
        if (target.Instance)
            port = BrowserClient::LookUpPort(host, *target.Instance, hooks.BrowserPort, deadline, stop);
        for (int hop = 0;; ++hop) {
            QString routedHost;
            int routedPort = 0;
            LoginOnce(settings, host, port, deadline, stop, hooks, routedHost, routedPort);
            if (routedHost.isEmpty())
                return;
            if (hop + 1 >= MaxRoutingHops)
                ThrowConnectionError(QStringLiteral("The server routed the connection too many times."));
            channel_.reset();
            // A routed name may carry an instance ("host\instance"); the port is given.
            host = routedHost.section(u'\\', 0, 0);
            port = routedPort;
        }
    } catch (const TimeoutError&) {
        Close();
        ThrowTimeout(QStringLiteral("The connection to %1 timed out after %2 ms.")
                         .arg(settings.Server.trimmed())
                         .arg(settings.ConnectTimeout.count()),
                     false);
    } catch (...) {
        Close();
        throw;
    }
}

void TdsConnection::LoginOnce(const ConnectionSettings& settings, const QString& host, int port, Deadline deadline,
                              const std::stop_token& stop, const TestHooks& hooks, QString& routedHost,
                              int& routedPort)
{
    usable_ = false;
    const ServerName name{host, port, std::nullopt};
    const auto addresses = LookUpHost(host, port, deadline, stop);
    auto socket = std::make_unique<Socket>();
    std::exception_ptr lastFailure;
    for (const ResolvedAddress& address : addresses) {
        try {
            socket->Connect(reinterpret_cast<const sockaddr*>(&address.Address), address.Length, deadline, stop);
            lastFailure = nullptr;
            break;
        } catch (const SqlServerError&) {
            lastFailure = std::current_exception();
        }
    }
    if (lastFailure)
        std::rethrow_exception(lastFailure);
    channel_ = std::make_unique<PacketChannel>(std::move(socket));

    // Pre-login: encryption is always asked for, and anything short of full
    // encryption is refused before the login is sent.
    PreLogin offer;
    offer.ThreadId = std::uint32_t(::getpid());
    const bool federated = settings.Kind == Authentication::AccessToken;
    if (federated)
        offer.FedAuthRequired = 1;
    channel_->SendMessage(Packet::PreLogin, offer.Encode(), deadline, stop);
    std::vector<std::uint8_t> answerBytes;
    ReceivedPacket packet;
    // A pre-login answer is one small message; a few packets bound it.
    for (int i = 0; i < 16; ++i) {
        packet = channel_->ReadPacket(answerBytes, deadline, stop);
        if (packet.Type != Packet::TabularResult)
            ThrowProtocolError(QStringLiteral("the pre-login answer has the wrong packet type"));
        if (packet.EndOfMessage)
            break;
    }
    if (!packet.EndOfMessage)
        ThrowProtocolError(QStringLiteral("the pre-login answer does not end"));
    const PreLogin answer = PreLogin::Decode(
        QByteArray(reinterpret_cast<const char*>(answerBytes.data()), qsizetype(answerBytes.size())));
    if (answer.Encryption == PreLogin::EncryptNotSupported)
        ThrowConnectionError(QStringLiteral("The server %1 does not support encryption, which this program requires.")
                                 .arg(host));
    if (answer.Encryption != PreLogin::EncryptOn && answer.Encryption != PreLogin::EncryptRequired)
        ThrowConnectionError(
            QStringLiteral("The server %1 offers to encrypt only the login, but this program requires the whole "
                           "connection to be encrypted.")
                .arg(host));

    channel_->StartTls(std::make_unique<TlsSession>(host, name.IsIpLiteral(), settings.TrustServerCertificate,
                                                    hooks.ExtraCaFile),
                       deadline, stop);
    certificateVerified_ = channel_->CertificateVerified();
    // An access token is a bearer credential: it goes only to a server whose
    // identity was proven, so this fails before any token is asked for.
    if (federated && !certificateVerified_)
        ThrowConnectionError(
            QStringLiteral("Entra sign-in to %1 needs a verified server certificate; turn off trusting the server "
                           "certificate for this database.")
                .arg(host));

    Login7 login;
    login.PacketSize = std::uint32_t(std::clamp(settings.PacketSize, Packet::MinSize, Packet::MaxSize));
    login.ClientPid = std::uint32_t(::getpid());
    login.HostName = QSysInfo::machineHostName().left(128);
    login.UserName = settings.UserName.trimmed();
    login.Password = settings.Password;
    login.AppName = settings.ApplicationName;
    login.ServerName = host.left(128);
    login.Database = settings.Database;
    if (federated) {
        login.UserName.clear();
        login.Password = SecretText();
        login.FeatureExtension = FedAuthFeature(answer.FedAuthRequired == std::optional<std::uint8_t>(1));
    }
    std::unique_ptr<SpnegoContext> spnego;
    if (settings.Kind == Authentication::Integrated) {
        login.UserName.clear();
        login.Password = SecretText();
        spnego = std::make_unique<SpnegoContext>(SpnegoContext::ServicePrincipalName(host, port));
        login.Sspi = spnego->Step({});
    }
    QByteArray message = login.Encode();
    try {
        channel_->SendMessage(Packet::Login7, message, deadline, stop, true);
    } catch (...) {
        Wipe(message);
        throw;
    }
    Wipe(message);

    LoginReply reply = ReadLoginReply(deadline, stop);
    // SPNEGO may take a few round trips; each answer of the server carries its token.
    for (int round = 0; !reply.SspiToken.isEmpty(); ++round) {
        if (!spnego || round >= 8)
            ThrowProtocolError(QStringLiteral("the server's integrated sign-in does not end"));
        // A refusal speaks for itself; its token is not worth a Kerberos error
        // that would hide the server's reason.
        if (!reply.Errors.isEmpty())
            break;
        const QByteArray next = spnego->Step(reply.SspiToken);
        // The server's last token comes with its acceptance: it completes our
        // side, proving the server's identity, and is not answered.
        if (reply.Acknowledged)
            break;
        if (next.isEmpty())
            ThrowProtocolError(QStringLiteral("the server expects more of a finished integrated sign-in"));
        channel_->SendMessage(Packet::Sspi, next, deadline, stop, true);
        reply = ReadLoginReply(deadline, stop);
    }
    if (reply.TokenRequest) {
        if (!federated)
            ThrowProtocolError(QStringLiteral("the server asked for a token that was not offered"));
        const AccessTokenResult token = settings.TokenCallback(*reply.TokenRequest, stop);
        QByteArray tokenMessage = FedAuthTokenMessage(token.Token);
        try {
            channel_->SendMessage(Packet::FedAuthToken, tokenMessage, deadline, stop, true);
        } catch (...) {
            Wipe(tokenMessage);
            throw;
        }
        Wipe(tokenMessage);
        reply = ReadLoginReply(deadline, stop);
        if (reply.TokenRequest)
            ThrowProtocolError(QStringLiteral("the server asked for a token twice"));
    } else if (federated && reply.Errors.isEmpty()) {
        ThrowProtocolError(QStringLiteral("the server did not say where to get a token"));
    }
    const QList<SqlServerMessage>& errors = reply.Errors;
    const bool acknowledged = reply.Acknowledged;
    routedHost = reply.RoutedHost;
    routedPort = reply.RoutedPort;
    if (!errors.isEmpty())
        throw SqlServerError(errors.first().Message, errors, false);
    if (!acknowledged)
        ThrowProtocolError(QStringLiteral("the server did not acknowledge the login"));
    // Mutual authentication is what keeps a stand-in from posing as the server.
    if (spnego && !spnego->IsComplete())
        ThrowConnectionError(
            QStringLiteral("%1 accepted the Windows sign-in without proving its own identity through Kerberos, so the "
                           "connection was closed.")
                .arg(host));
    if (!routedHost.isEmpty()) {
        channel_->Close();
        return;
    }
    if (database_.isEmpty())
        database_ = settings.Database;
    usable_ = true;
}

TdsConnection::LoginReply TdsConnection::ReadLoginReply(Deadline deadline, const std::stop_token& stop)
{
    ReplyStream stream([&](std::vector<std::uint8_t>& out) {
        const ReceivedPacket received = channel_->ReadPacket(out, deadline, stop);
        if (received.Type != Packet::TabularResult)
            ThrowProtocolError(QStringLiteral("the login answer has the wrong packet type"));
        return !received.EndOfMessage;
    });
    TokenReader tokens(stream);
    LoginReply reply;
    try {
        ReadLoginTokens(tokens, reply);
    } catch (const SqlServerError& error) {
        // A server that refuses a login may hang up right after saying why.
        if (reply.Errors.isEmpty() || error.ConnectionUsable())
            throw;
        throw SqlServerError(reply.Errors.first().Message, reply.Errors, false, std::current_exception());
    }
    return reply;
}

void TdsConnection::ReadLoginTokens(TokenReader& tokens, LoginReply& reply)
{
    for (;;) {
        const TokenKind kind = tokens.Next();
        if (kind == TokenKind::End)
            return;
        switch (kind) {
        case TokenKind::LoginAck:
            reply.Acknowledged = true;
            serverVersion_ = FormatVersion(tokens.LoginAck());
            break;
        case TokenKind::Error:
            reply.Errors.append(tokens.Message());
            break;
        case TokenKind::Sspi:
            reply.SspiToken = tokens.TokenBytes();
            break;
        case TokenKind::FedAuthInfo:
            reply.TokenRequest = FedAuthInfo{tokens.FedAuthResource(), tokens.FedAuthAuthority()};
            break;
        case TokenKind::EnvChange:
            if (tokens.EnvChange().Type == EnvChangeInfo::Routing) {
                reply.RoutedHost = tokens.EnvChange().RoutingHost;
                reply.RoutedPort = tokens.EnvChange().RoutingPort;
                if (reply.RoutedHost.isEmpty() || reply.RoutedPort <= 0)
                    ThrowProtocolError(QStringLiteral("routing names no server"));
            } else {
                ApplyEnvChange(tokens);
            }
            break;
        case TokenKind::ColumnMetadata:
        case TokenKind::Row:
            ThrowProtocolError(QStringLiteral("the login answer holds rows"));
        default:
            break;
        }
    }
}

void TdsConnection::ApplyEnvChange(const TokenReader& tokens)
{
    const EnvChangeInfo& change = tokens.EnvChange();
    switch (change.Type) {
    case EnvChangeInfo::Database:
        database_ = change.NewText;
        break;
    case EnvChangeInfo::PacketSize: {
        bool ok = false;
        const int size = change.NewText.toInt(&ok);
        if (!ok || size < Packet::MinSize || size > Packet::MaxSize)
            ThrowProtocolError(QStringLiteral("the server chose an impossible packet size"));
        if (channel_)
            channel_->SetPacketSize(size);
        break;
    }
    case EnvChangeInfo::SqlCollation:
        if (change.NewBytes.size() == 5) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(change.NewBytes.constData());
            collation_.Info = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16)
                | (std::uint32_t(b[3]) << 24);
            collation_.SortId = b[4];
        }
        break;
    case EnvChangeInfo::BeginTransaction:
        if (change.NewBytes.size() == 8) {
            std::uint64_t descriptor = 0;
            for (int i = 7; i >= 0; --i)
                descriptor = (descriptor << 8) | std::uint8_t(change.NewBytes[i]);
            transaction_ = descriptor;
        }
        break;
    case EnvChangeInfo::CommitTransaction:
    case EnvChangeInfo::RollbackTransaction:
    case EnvChangeInfo::TransactionEnded:
        transaction_ = 0;
        break;
    default:
        break;
    }
}

bool TdsConnection::ReadReplyPacket(std::vector<std::uint8_t>& out, Deadline deadline, const std::stop_token& stop)
{
    if (!channel_ || !channel_->IsOpen())
        ThrowConnectionError(QStringLiteral("The connection to the server is closed."));
    const ReceivedPacket packet = channel_->ReadPacket(out, deadline, stop);
    if (packet.Type != Packet::TabularResult)
        ThrowProtocolError(QStringLiteral("a reply packet has the wrong type"));
    return !packet.EndOfMessage;
}

void TdsConnection::CancelRunningCommand()
{
    if (!IsUsable())
        return;
    try {
        // The caller's stop has fired already, so the short send ignores it.
        channel_->SendMessage(Packet::Attention, QByteArray(), Deadline::After(AttentionDrainLimit), {});
        attentionPending_ = true;
    } catch (const std::exception&) {
        MarkBroken();
    }
}

void TdsConnection::DrainAttention()
{
    const Deadline deadline = Deadline::After(AttentionDrainLimit);
    std::vector<std::uint8_t> payload;
    std::vector<std::uint8_t> tail;
    try {
        // Reads whole messages until one ends with a DONE that acknowledges the
        // attention; everything before it belongs to the cancelled command.
        for (;;) {
            payload.clear();
            const ReceivedPacket packet = channel_->ReadPacket(payload, deadline, {});
            tail.insert(tail.end(), payload.begin(), payload.end());
            if (tail.size() > DoneTokenSize)
                tail.erase(tail.begin(), tail.end() - DoneTokenSize);
            if (!packet.EndOfMessage)
                continue;
            const bool acknowledged = tail.size() == DoneTokenSize && tail[0] == 0xFD && (tail[1] & DoneInfo::AttentionAck);
            tail.clear();
            if (acknowledged)
                break;
        }
        attentionPending_ = false;
    } catch (const std::exception&) {
        MarkBroken();
        ThrowConnectionError(QStringLiteral("The server did not confirm the cancelled command; the connection was closed."));
    }
}

std::unique_ptr<DataReader> TdsConnection::Start(std::uint8_t type, const QByteArray& payload,
                                                 std::chrono::seconds timeout, std::stop_token stop)
{
    if (activeReader_)
        throw InvalidOperationError(QStringLiteral("Close the reader of the previous command first."));
    if (!IsUsable())
        ThrowConnectionError(QStringLiteral("The connection to the server is closed."));
    ThrowIfStopped(stop);
    if (attentionPending_)
        DrainAttention();
    const Deadline deadline = Deadline::After(timeout);
    try {
        channel_->SendMessage(type, payload, deadline, stop);
    } catch (const TimeoutError&) {
        // Part of a request may be on the wire: the connection cannot be trusted.
        MarkBroken();
        ThrowTimeout(QStringLiteral("The command timed out while it was being sent."), false);
    } catch (const OperationCanceled&) {
        MarkBroken();
        throw;
    } catch (const SqlServerError&) {
        MarkBroken();
        throw;
    }
    auto reader = std::make_unique<TdsDataReader>(static_cast<CommandHost&>(*this), deadline, std::move(stop));
    activeReader_ = reader.get();
    reader->Start();
    return reader;
}

std::unique_ptr<DataReader> TdsConnection::ExecuteBatch(const QString& sql, std::chrono::seconds timeout,
                                                        std::stop_token stop)
{
    return Start(Packet::SqlBatch, Requests::SqlBatch(sql, transaction_), timeout, std::move(stop));
}

std::unique_ptr<DataReader> TdsConnection::ExecuteRpc(const QString& sql, const QList<Parameter>& parameters,
                                                      std::chrono::seconds timeout, std::stop_token stop)
{
    return Start(Packet::Rpc, Requests::ExecuteSql(sql, parameters, collation_, transaction_), timeout,
                 std::move(stop));
}

}
