#pragma once

#include "support/tds/ClientMessages.h"
#include "support/tds/PacketChannel.h"
#include "support/tds/ReplyStream.h"
#include "support/tds/ServerState.h"

namespace Quillfen::Testing::Tds {

// One client connection, from PRELOGIN to close, on its own thread.
class Session {
public:
    Session(ServerState& state, int fd, int number);
    void Run();

private:
    bool Login();
    // Integrated sign-in: SPNEGO round trips with the keys of the server's
    // keytab. Gives the authenticated client's principal, with the last token
    // for the client in finalToken; nothing when the sign-in is refused.
    std::optional<QString> AcceptKerberos(const QByteArray& firstToken, QByteArray& finalToken);
    // Answers a login with its error(s) and DONE(error); the session then ends.
    void RefuseLogin(std::optional<ServerMessage> first, const ServerMessage& failure);
    void Serve(const Message& message);
    void Answer(const ReceivedRequest& request);
    void Play(const CannedReply& reply, bool rpc, const FaultPlan& fault);
    // Waits without sending; true when ATTENTION ended the wait.
    bool Stall(std::chrono::milliseconds time);
    void SendAttentionAck(ReplyStream* stream);
    void SendError(const ServerMessage& message, bool rpc);
    std::uint32_t PacketSize() const { return packetSize_; }

    ServerState& state_;
    int number_;
    int fd_;
    PacketChannel channel_;
    std::uint32_t packetSize_ = 4096;
    QString login_;
    QString database_;
    int plpChunk_ = 0;
};

}
