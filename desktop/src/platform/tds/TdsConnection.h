#pragma once

#include "platform/tds/Collation.h"
#include "platform/tds/CommandHost.h"
#include "platform/tds/Connection.h"
#include "platform/tds/Deadline.h"
#include "platform/tds/PacketChannel.h"

#include "foundation/SqlServerError.h"

#include <memory>
#include <optional>

namespace Quillfen::Tds {

class ReplyStream;
class TdsDataReader;

// The connection behind Connection::Open.
class TdsConnection final : public Connection, private CommandHost {
public:
    TdsConnection() = default;
    ~TdsConnection() override;

    void Connect(const ConnectionSettings& settings, std::stop_token stop, const TestHooks& hooks);

    QString ServerVersion() const override { return serverVersion_; }
    QString Database() const override { return database_; }
    bool IsUsable() const override { return usable_ && channel_ && channel_->IsOpen(); }
    bool CertificateVerified() const override { return certificateVerified_; }

    std::unique_ptr<DataReader> ExecuteBatch(const QString& sql, std::chrono::seconds timeout,
                                             std::stop_token stop) override;
    std::unique_ptr<DataReader> ExecuteRpc(const QString& sql, const QList<Parameter>& parameters,
                                           std::chrono::seconds timeout, std::stop_token stop) override;
    void Close() override;

private:
    bool ReadReplyPacket(std::vector<std::uint8_t>& out, Deadline deadline, const std::stop_token& stop) override;
    // The acknowledgement of the ATTENTION is read before the next command
    // (bounded), so the caller is released at once.
    void CancelRunningCommand() override;
    void ApplyEnvChange(const TokenReader& tokens) override;
    void MarkBroken() override;
    void ReaderDone(TdsDataReader* reader) override;

    std::unique_ptr<DataReader> Start(std::uint8_t type, const QByteArray& payload, std::chrono::seconds timeout,
                                      std::stop_token stop);
    void DrainAttention();
    struct LoginReply {
        QList<SqlServerMessage> Errors;
        bool Acknowledged = false;
        std::optional<Quillfen::Tds::FedAuthInfo> TokenRequest;
        QByteArray SspiToken;
        QString RoutedHost;
        int RoutedPort = 0;
    };
    LoginReply ReadLoginReply(Deadline deadline, const std::stop_token& stop);
    void ReadLoginTokens(TokenReader& tokens, LoginReply& reply);
    void LoginOnce(const ConnectionSettings& settings, const QString& host, int port, Deadline deadline,
                   const std::stop_token& stop, const TestHooks& hooks, QString& routedHost, int& routedPort);

    std::unique_ptr<PacketChannel> channel_;
    QString serverVersion_;
    QString database_;
    Collation collation_;
    std::uint64_t transaction_ = 0;
    bool usable_ = false;
    bool certificateVerified_ = false;
    bool attentionPending_ = false;
    TdsDataReader* activeReader_ = nullptr;
};

}
