#include "support/tds/Session.h"

#include "support/tds/CatalogAnswers.h"
#include "support/tds/KerberosAcceptor.h"
#include "support/tds/SchemaAnswers.h"
#include "support/tds/TokenEncoder.h"
#include "support/tds/WireBytes.h"

#include <QStringList>

#include <cstdio>
#include <thread>

namespace Quillfen::Testing::Tds {

namespace {
constexpr int MaxLogin = 128 * 1024;
constexpr int MaxRequest = 64 * 1024 * 1024;
constexpr std::uint16_t SelectCommand = 0xC1;
constexpr std::uint32_t Tds74 = 0x74000004;

enum Encrypt : std::uint8_t { EncryptOff = 0, EncryptOn = 1, EncryptNotSup = 2, EncryptReq = 3 };

bool IsError(const ServerMessage& m) { return m.Class > 10; }

ServerMessage LoginFailedFor(const QString& user)
{
    return {18456, 1, 14, QStringLiteral("Login failed for user '%1'.").arg(user)};
}

// What SQL Server says when it cannot authenticate an integrated sign-in.
ServerMessage UntrustedDomain()
{
    return {18452, 1, 14,
            QStringLiteral("Login failed. The login is from an untrusted domain and cannot be used with Integrated "
                           "authentication.")};
}

// Drops and garbage end the request; the session goes on reading (or ends).
class DropNow : public std::runtime_error {
public:
    DropNow() : std::runtime_error("drop") {}
};
}

Session::Session(ServerState& state, int fd, int number)
    : state_(state), number_(number), fd_(fd), channel_(fd, state.Stopping)
{
    std::lock_guard lock(state_.Lock);
    plpChunk_ = state_.Options.PlpChunkSize;
}

void Session::Run()
{
    try {
        if (!Login()) return;
        for (int guard = 0; guard < 10'000'000 && !state_.Stopping; ++guard) {
            Message message = channel_.ReadMessage(MaxRequest);
            Serve(message);
        }
    } catch (const ChannelClosed&) {
    } catch (const DropNow&) {
    } catch (const MalformedInput&) {
    } catch (const std::exception& e) {
        // A canned value that does not fit its column, or a row source that
        // failed: the test's own mistake, shown rather than hidden.
        std::fprintf(stderr, "TDS test server: connection %d ended: %s\n", number_, e.what());
    }
    {
        std::lock_guard lock(state_.Lock);
        state_.OpenSockets.erase(fd_);
    }
    channel_.Close();
}

bool Session::Stall(std::chrono::milliseconds time)
{
    std::chrono::milliseconds limit;
    {
        std::lock_guard lock(state_.Lock);
        limit = state_.Options.StallLimit;
    }
    auto deadline = std::chrono::steady_clock::now() + std::min(time, limit);
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto packet = channel_.WaitPacket(std::min(left, std::chrono::milliseconds(100)));
        if (packet && packet->Type == AttentionPacket) {
            std::lock_guard lock(state_.Lock);
            ++state_.Attentions;
            state_.Changed.notify_all();
            return state_.AnswerAttention;
        }
    }
    return false;
}

bool Session::Login()
{
    LoginFault fault;
    {
        std::lock_guard lock(state_.Lock);
        fault = state_.LoginFaultMode;
    }
    Message prelogin = channel_.ReadMessage(MaxLogin);
    if (prelogin.Type != PreloginPacket) return false;
    PreloginRequest request = ClientMessages::ParsePrelogin(prelogin.Data);
    if (fault == LoginFault::DropAfterPrelogin) return false;
    if (fault == LoginFault::StallPrelogin) {
        Stall(std::chrono::hours(1));
        return false;
    }

    const std::uint8_t asked = request.Encryption & 0x7F;
    std::uint8_t answer = EncryptNotSup;
    bool tls = false, loginOnly = false, refuse = false;
    switch (state_.Options.Encryption) {
    case EncryptionMode::Required:
        if (asked == EncryptNotSup) { answer = EncryptReq; refuse = true; }
        else { answer = asked == EncryptOff ? EncryptReq : EncryptOn; tls = true; }
        break;
    case EncryptionMode::Optional:
        if (asked == EncryptNotSup) answer = EncryptNotSup;
        else if (asked == EncryptOff) { answer = EncryptOff; tls = true; loginOnly = true; }
        else { answer = EncryptOn; tls = true; }
        break;
    case EncryptionMode::NotSupported:
        answer = EncryptNotSup;
        refuse = asked == EncryptReq || asked == EncryptOn;
        break;
    }
    channel_.WritePacket(ReplyPacket, 0x01, ClientMessages::PreloginReply(answer, request.HasFedAuthOption && request.FedAuthRequired));
    if (refuse) return false;
    if (tls) channel_.AcceptTls(state_.Tls);
    if (fault == LoginFault::DropAfterHandshake) return false;

    Message message = channel_.ReadMessage(MaxLogin);
    if (message.Type != Login7Packet) return false;
    if (loginOnly) channel_.DropTls();
    Login7Request login = ClientMessages::ParseLogin7(message.Data);
    if (login.AdalWorkflow && !login.AccessToken) {
        ReplyStream info(channel_, 4096);
        info.Append(ClientMessages::FedAuthInfo(state_.Options.FedAuthStsUrl, state_.Options.FedAuthSpn));
        info.End();
        Message token = channel_.ReadMessage(MaxLogin);
        if (token.Type != FedAuthTokenPacket) return false;
        login.AccessToken = ClientMessages::ParseFedAuthToken(token.Data);
    }
    if (fault == LoginFault::StallLogin) {
        Stall(std::chrono::hours(1));
        return false;
    }
    std::optional<QString> kerberosPrincipal;
    QByteArray kerberosFinalToken;
    if (login.IntegratedSecurity && !login.Sspi.isEmpty())
        kerberosPrincipal = AcceptKerberos(login.Sspi, kerberosFinalToken);

    ReceivedLogin seen;
    seen.UserName = login.UserName;
    seen.Database = login.Database;
    seen.AppName = login.AppName;
    seen.HostName = login.HostName;
    seen.ServerName = login.ServerName;
    seen.TdsVersion = login.TdsVersion;
    seen.PacketSize = login.PacketSize;
    seen.UsedAccessToken = login.AccessToken.has_value();
    seen.KerberosPrincipal = kerberosPrincipal.value_or(QString());
    seen.ConnectionNumber = number_;

    bool passed = false;
    std::function<bool(const QString&)> acceptsAccessToken;
    std::shared_ptr<const FixtureCatalog> catalog;
    std::optional<RoutingTarget> routing;
    QString serverVersion;
    bool withholdFinalToken = false;
    {
        std::lock_guard lock(state_.Lock);
        catalog = state_.Catalog;
        routing = state_.Routing;
        serverVersion = state_.Options.ServerVersion;
        withholdFinalToken = state_.Options.KerberosWithholdsFinalToken;
        if (login.AccessToken) {
            passed = state_.Options.AccessTokens.contains(*login.AccessToken);
            acceptsAccessToken = state_.Options.AcceptsAccessToken;
        } else if (login.IntegratedSecurity) {
            passed = kerberosPrincipal.has_value();
        } else {
            for (const auto& entry : state_.Options.Logins)
                if (entry.UserName.compare(login.UserName, Qt::CaseInsensitive) == 0 && entry.Password == login.Password)
                    passed = true;
        }
    }
    // Asked outside the state's lock: the check may call out to a stand-in.
    if (!passed && acceptsAccessToken)
        passed = acceptsAccessToken(*login.AccessToken);
    const QString shownUser = login.AccessToken ? QStringLiteral("<token-identified principal>")
                              : kerberosPrincipal ? *kerberosPrincipal
                                                  : login.UserName;
    if (!passed) {
        {
            std::lock_guard lock(state_.Lock);
            state_.Logins.append(seen);
            state_.Changed.notify_all();
        }
        RefuseLogin(std::nullopt, login.IntegratedSecurity ? UntrustedDomain() : LoginFailedFor(shownUser));
        return false;
    }
    QString database = login.Database.isEmpty() ? state_.Options.DefaultDatabase : login.Database;
    static const QStringList system{QStringLiteral("master"), QStringLiteral("tempdb"), QStringLiteral("model"), QStringLiteral("msdb")};
    if (const FixtureDatabase* db = catalog->Find(database)) database = db->Name;
    else if (!system.contains(database, Qt::CaseInsensitive)) {
        {
            std::lock_guard lock(state_.Lock);
            state_.Logins.append(seen);
            state_.Changed.notify_all();
        }
        RefuseLogin(ServerMessage{4060, 1, 11,
                                  QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(database)},
                    LoginFailedFor(shownUser));
        return false;
    }
    seen.Accepted = true;
    {
        std::lock_guard lock(state_.Lock);
        state_.Logins.append(seen);
        state_.Changed.notify_all();
    }
    login_ = kerberosPrincipal.value_or(login.UserName);
    database_ = database;
    std::uint32_t asks = login.PacketSize == 0 ? 4096 : login.PacketSize;
    packetSize_ = std::clamp<std::uint32_t>(asks, 512, std::min<std::uint32_t>(state_.Options.MaxPacketSize, 32767));

    ReplyStream out(channel_, 4096);
    if (fault == LoginFault::MalformedLoginReply) {
        out.Append(QByteArray::fromHex("e3ff7f0102030405"));
        out.End();
        return true;
    }
    const QString server = state_.Options.ServerName;
    // The last SPNEGO token proves the server's identity to the client; it
    // travels with the login's acceptance.
    if (!kerberosFinalToken.isEmpty() && !withholdFinalToken) out.Append(Tokens::Sspi(kerberosFinalToken));
    out.Append(Tokens::EnvChange(1, database, QStringLiteral("master")));
    out.Append(Tokens::Message({5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(database)}, server));
    out.Append(Tokens::CollationChange(WireCollation{}));
    out.Append(Tokens::EnvChange(2, QStringLiteral("us_english"), {}));
    out.Append(Tokens::Message({5703, 1, 0, QStringLiteral("Changed language setting to us_english.")}, server));
    if (login.AskedFedAuth) {
        QByteArray ack;
        Wire::U8(ack, 0x02);
        Wire::U32(ack, 0);
        out.Append(Tokens::FeatureExtAck(ack));
    }
    out.Append(Tokens::LoginAck(Tds74, QStringLiteral("Microsoft SQL Server"), serverVersion));
    out.Append(Tokens::EnvChange(4, QString::number(packetSize_), QStringLiteral("4096")));
    if (routing) out.Append(Tokens::RoutingChange(routing->Host, routing->Port));
    out.Append(Tokens::DoneOf(Done, DoneFinal, 0, 0));
    out.End();
    return true;
}

std::optional<QString> Session::AcceptKerberos(const QByteArray& firstToken, QByteArray& finalToken)
{
    QString keytab;
    {
        std::lock_guard lock(state_.Lock);
        keytab = state_.Options.KerberosKeytab;
    }
    if (keytab.isEmpty()) return std::nullopt;
    KerberosAcceptor acceptor(keytab);
    QByteArray token = firstToken;
    // Kerberos through SPNEGO takes one round trip; a few more bound a client
    // that keeps talking.
    for (int round = 0; round < 8; ++round) {
        const std::optional<QByteArray> reply = acceptor.Accept(token);
        if (!reply) {
            std::fprintf(stderr, "TDS test server: connection %d: integrated sign-in refused: %s\n", number_,
                         qPrintable(acceptor.Failure()));
            return std::nullopt;
        }
        if (acceptor.IsComplete()) {
            finalToken = *reply;
            return acceptor.ClientPrincipal();
        }
        ReplyStream out(channel_, 4096);
        out.Append(Tokens::Sspi(*reply));
        out.End();
        const Message next = channel_.ReadMessage(MaxLogin);
        if (next.Type != SspiPacket) return std::nullopt;
        token = next.Data;
    }
    return std::nullopt;
}

void Session::RefuseLogin(std::optional<ServerMessage> first, const ServerMessage& failure)
{
    ReplyStream out(channel_, 4096);
    const QString server = state_.Options.ServerName;
    if (first) out.Append(Tokens::Message(*first, server));
    out.Append(Tokens::Message(failure, server));
    out.Append(Tokens::DoneOf(Done, DoneError, 0, 0));
    out.End();
}

void Session::Serve(const Message& message)
{
    switch (message.Type) {
    case AttentionPacket: {
        bool answer;
        {
            std::lock_guard lock(state_.Lock);
            ++state_.Attentions;
            answer = state_.AnswerAttention;
            state_.Changed.notify_all();
        }
        if (answer) SendAttentionAck(nullptr);
        return;
    }
    case SqlBatchPacket:
    case RpcPacket: {
        ReceivedRequest request;
        try {
            if (message.Type == SqlBatchPacket) {
                request.Kind = RequestKind::Batch;
                request.Text = ClientMessages::ParseBatch(message.Data);
            } else {
                request = ClientMessages::ParseRpc(message.Data);
            }
        } catch (const MalformedInput& e) {
            SendError({50000, 1, 16, QStringLiteral("The test server could not read the request: %1").arg(QString::fromLatin1(e.what()))},
                      message.Type == RpcPacket);
            return;
        }
        request.Login = login_;
        request.Database = database_;
        request.ConnectionNumber = number_;
        {
            std::lock_guard lock(state_.Lock);
            state_.Received.append(request);
            state_.Changed.notify_all();
        }
        Answer(request);
        return;
    }
    default:
        SendError({50000, 1, 16, QStringLiteral("The test server does not take messages of type %1.").arg(message.Type)}, false);
    }
}

void Session::Answer(const ReceivedRequest& request)
{
    std::optional<CannedReply> reply;
    FaultPlan fault;
    std::shared_ptr<const FixtureCatalog> catalog;
    bool refuseUnknown;
    {
        std::lock_guard lock(state_.Lock);
        fault = state_.Fault;
        for (const auto& rule : state_.Faults)
            if (rule.Matches(request)) { fault = rule.Fault; break; }
        for (const auto& rule : state_.Replies)
            if (rule.Matches(request)) { reply = rule.Make(request); break; }
        catalog = state_.Catalog;
        refuseUnknown = state_.Options.RefuseUnknownBatches;
        plpChunk_ = state_.Options.PlpChunkSize;
    }
    if (!reply) reply = AnswerFromCatalog(request, catalog, database_, login_);
    if (!reply) reply = AnswerSchemaQuery(request, catalog, database_, login_);
    const bool rpc = request.Kind == RequestKind::Rpc;
    if (!reply) {
        reply = CannedReply{};
        if (refuseUnknown)
            reply->Messages.append({50000, 1, 16, QStringLiteral("The test server has no answer for this request.")});
    }
    if (reply->Fault.Kind != FaultKind::None) fault = reply->Fault;
    Play(*reply, rpc, fault);
}

void Session::SendAttentionAck(ReplyStream* stream)
{
    QByteArray done = Tokens::DoneOf(Done, DoneAttention, 0, 0);
    if (stream) {
        stream->Append(done);
        stream->End();
        return;
    }
    ReplyStream out(channel_, packetSize_);
    out.Append(done);
    out.End();
}

void Session::SendError(const ServerMessage& message, bool rpc)
{
    ReplyStream out(channel_, packetSize_);
    out.Append(Tokens::Message(message, state_.Options.ServerName));
    if (rpc) {
        out.Append(Tokens::ReturnStatus(0));
        out.Append(Tokens::DoneOf(DoneProc, DoneError, 0, 0));
    } else {
        out.Append(Tokens::DoneOf(Done, DoneError, 0, 0));
    }
    out.End();
}

void Session::Play(const CannedReply& reply, bool rpc, const FaultPlan& fault)
{
    ReplyStream out(channel_, packetSize_);
    if (fault.Kind == FaultKind::SlowStreaming) out.SetDelay(fault.Delay);
    std::int64_t sent = 0;
    bool faultDone = false;
    const QString server = state_.Options.ServerName;

    auto attention = [&]() -> bool {
        if (!out.AttentionArrived()) return false;
        bool answer;
        {
            std::lock_guard lock(state_.Lock);
            ++state_.Attentions;
            answer = state_.AnswerAttention;
            state_.Changed.notify_all();
        }
        if (!answer) return false;
        SendAttentionAck(&out);
        return true;
    };
    // Acts out the fault when its row count is reached; true when the reply
    // is over (attention answered or garbage sent).
    auto strike = [&]() -> bool {
        if (faultDone || fault.Kind == FaultKind::None || fault.Kind == FaultKind::SlowStreaming || sent != fault.AfterRows)
            return false;
        faultDone = true;
        switch (fault.Kind) {
        case FaultKind::Stall:
            if (sent > 0) out.FlushPartial();
            // The ATTENTION may already have come in while rows were going out.
            if (out.AttentionArrived()) return attention();
            if (Stall(fault.StallFor)) {
                SendAttentionAck(&out);
                return true;
            }
            return false;
        case FaultKind::DropConnection:
            if (sent > 0) out.FlushPartial();
            channel_.Shutdown();
            throw DropNow();
        case FaultKind::MalformedToken:
            out.Append(QByteArray::fromHex("01fefefefe0000ffff"));
            out.End();
            return true;
        case FaultKind::TruncatedToken: {
            QByteArray bad;
            Wire::U8(bad, 0x81);
            Wire::U16(bad, 3);
            Wire::U32(bad, 0);
            out.Append(bad);
            out.End();
            return true;
        }
        default:
            return false;
        }
    };
    auto finish = [&](std::uint16_t status) {
        if (rpc) {
            out.Append(Tokens::ReturnStatus(reply.ReturnStatus.value_or(0)));
            out.Append(Tokens::DoneOf(DoneProc, status, 0, 0));
        } else {
            out.Append(Tokens::DoneOf(Done, status, 0, 0));
        }
        out.End();
    };

    if (strike()) return;
    bool anyError = false;
    for (qsizetype s = 0; s < reply.ResultSets.size(); ++s) {
        const ResultSet& set = reply.ResultSets[s];
        out.Append(Tokens::ColMetadata(set.Columns));
        std::int64_t rows = 0;
        bool endsReply = false, errored = false;
        auto errorHere = [&]() -> bool {
            if (!set.Error || set.Error->AfterRows != rows || errored) return false;
            errored = true;
            out.Append(Tokens::Message(set.Error->Message, server));
            endsReply = set.Error->EndsReply;
            return true;
        };
        auto sendRow = [&](const SqlRow& row) -> bool {
            if (errorHere()) return false;
            if (strike() || attention()) throw DropNow();  // reply already ended
            Tokens::Row(out, set.Columns, row, plpChunk_);
            ++rows;
            ++sent;
            return true;
        };
        try {
            bool go = true;
            for (const auto& row : set.Rows)
                if (!(go = sendRow(row))) break;
            if (go && set.Source) {
                SqlRow row;
                for (std::int64_t i = 0; i < (std::int64_t(1) << 40); ++i) {
                    row.clear();
                    if (!set.Source(i, row)) break;
                    if (!sendRow(row)) break;
                }
            }
            if (!errored) errorHere();
            if (strike() || attention()) return;
        } catch (const DropNow&) {
            // Either the connection was dropped (rethrow to end the session) or
            // the reply was already ended by the fault or the attention answer.
            if (faultDone && fault.Kind == FaultKind::DropConnection) throw;
            return;
        }
        if (errored) anyError = true;
        const bool last = s + 1 == reply.ResultSets.size() && reply.Messages.isEmpty();
        std::uint16_t status = DoneCount | (errored ? DoneError : 0);
        if (endsReply) {
            if (rpc) out.Append(Tokens::DoneOf(DoneInProc, status | DoneMore, SelectCommand, std::uint64_t(rows)));
            finish(rpc ? std::uint16_t(DoneError) : status);
            return;
        }
        if (rpc) out.Append(Tokens::DoneOf(DoneInProc, status | DoneMore, SelectCommand, std::uint64_t(rows)));
        else if (!last) out.Append(Tokens::DoneOf(Done, status | DoneMore, SelectCommand, std::uint64_t(rows)));
        else {
            out.Append(Tokens::DoneOf(Done, status, SelectCommand, std::uint64_t(rows)));
            out.End();
            return;
        }
    }
    for (const auto& m : reply.Messages) {
        out.Append(Tokens::Message(m, server));
        anyError = anyError || IsError(m);
    }
    finish(anyError ? DoneError : DoneFinal);
}

}
