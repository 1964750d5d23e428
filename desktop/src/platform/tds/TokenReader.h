#pragma once

#include "foundation/SqlServerError.h"
#include "platform/tds/RowData.h"
#include "platform/tds/TypeInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace Quillfen::Tds {

class ReplyStream;

struct ColumnInfo {
    TypeInfo Type;
    QString Name;
};
using Columns = std::shared_ptr<const std::vector<ColumnInfo>>;

enum class TokenKind {
    End,  // the reply has no more bytes
    ColumnMetadata,
    Row,
    Done,
    Error,
    Info,
    EnvChange,
    LoginAck,
    ReturnStatus,
    ReturnValue,
    FeatureExtAck,
    FedAuthInfo,
    Sspi,
    Skipped,  // a token this client has no use for (ORDER, TABNAME, COLINFO, SESSIONSTATE)
};

struct DoneInfo {
    static constexpr std::uint16_t More = 0x01;
    static constexpr std::uint16_t ErrorFlag = 0x02;
    static constexpr std::uint16_t Count = 0x10;
    static constexpr std::uint16_t AttentionAck = 0x20;
    static constexpr std::uint16_t ServerError = 0x100;

    std::uint8_t Token = 0;
    std::uint16_t Status = 0;
    std::uint16_t CurrentCommand = 0;
    std::uint64_t RowCount = 0;
};

struct EnvChangeInfo {
    static constexpr std::uint8_t Database = 1;
    static constexpr std::uint8_t Language = 2;
    static constexpr std::uint8_t PacketSize = 4;
    static constexpr std::uint8_t SqlCollation = 7;
    static constexpr std::uint8_t BeginTransaction = 8;
    static constexpr std::uint8_t CommitTransaction = 9;
    static constexpr std::uint8_t RollbackTransaction = 10;
    static constexpr std::uint8_t TransactionEnded = 17;
    static constexpr std::uint8_t Routing = 20;

    std::uint8_t Type = 0;
    QString NewText;       // for the text kinds
    QByteArray NewBytes;   // for the binary kinds
    QString RoutingHost;
    int RoutingPort = 0;
};

struct LoginAckInfo {
    std::uint8_t Interface = 0;
    std::uint32_t TdsVersion = 0;
    QString ProgramName;
    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
    std::uint16_t Build = 0;
};

struct FeatureAck {
    std::uint8_t Id = 0;
    QByteArray Data;
};

// Decodes the token stream of a reply, one token per call. Everything is read from
// an untrusted peer: every length is checked against its token and against what
// arrived, and anything that does not fit the grammar is a protocol error.
class TokenReader {
public:
    explicit TokenReader(ReplyStream& in) : in_(in) {}

    TokenKind Next();

    // What the last token carried; valid until the next call.
    const Columns& CurrentColumns() const { return columns_; }
    const RowData& Row() const { return row_; }
    const DoneInfo& Done() const { return done_; }
    const SqlServerMessage& Message() const { return message_; }
    const EnvChangeInfo& EnvChange() const { return envChange_; }
    const LoginAckInfo& LoginAck() const { return loginAck_; }
    std::int32_t ReturnStatus() const { return returnStatus_; }
    const QList<FeatureAck>& FeatureAcks() const { return featureAcks_; }
    const QByteArray& TokenBytes() const { return tokenBytes_; }
    // FEDAUTHINFO's STS URL and SPN.
    const QString& FedAuthAuthority() const { return fedAuthAuthority_; }
    const QString& FedAuthResource() const { return fedAuthResource_; }

private:
    void ReadColumnMetadata();
    void ReadRow(bool nullBitmap);
    void ReadMessage();
    void ReadEnvChange();
    void ReadLoginAck();
    void ReadReturnValue();
    void ReadFeatureExtAck();
    void ReadFedAuthInfo();

    ReplyStream& in_;
    Columns columns_ = std::make_shared<const std::vector<ColumnInfo>>();
    RowData row_;
    RowData scratch_;
    std::vector<std::uint8_t> nullBits_;
    DoneInfo done_;
    SqlServerMessage message_;
    EnvChangeInfo envChange_;
    LoginAckInfo loginAck_;
    std::int32_t returnStatus_ = 0;
    QList<FeatureAck> featureAcks_;
    QByteArray tokenBytes_;
    QString fedAuthAuthority_;
    QString fedAuthResource_;
};

}
