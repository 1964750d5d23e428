#pragma once

#include "platform/tds/DataReader.h"
#include "platform/tds/Deadline.h"
#include "platform/tds/ReplyStream.h"
#include "platform/tds/TokenReader.h"

#include "foundation/SqlServerError.h"

#include <stop_token>

namespace Quillfen::Tds {

class CommandHost;

// Reads one command's reply from its connection as the caller asks for rows.
class TdsDataReader final : public DataReader {
public:
    TdsDataReader(CommandHost& connection, Deadline deadline, std::stop_token stop);
    ~TdsDataReader() override;

    // Moves to the first result set (or the end); server errors raise here.
    void Start();
    // The connection is going away: forget it.
    void Detach() { connection_ = nullptr; }

    bool Read() override;
    bool NextResult() override;
    void Close() override;

    int FieldCount() const override;
    QString ColumnName(int ordinal) const override;
    QString ColumnTypeName(int ordinal) const override;
    bool IsNull(int ordinal) const override;
    QString GetString(int ordinal) const override;
    bool GetBoolean(int ordinal) const override;
    quint8 GetByte(int ordinal) const override;
    qint16 GetInt16(int ordinal) const override;
    qint32 GetInt32(int ordinal) const override;
    qint64 GetInt64(int ordinal) const override;
    double GetDouble(int ordinal) const override;
    QString GetDecimalText(int ordinal) const override;
    QDateTime GetDateTime(int ordinal) const override;
    QUuid GetGuid(int ordinal) const override;
    QByteArray GetBytes(int ordinal) const override;
    QVariant GetValue(int ordinal) const override;

private:
    enum class Event { Row, ResultSet, ResultEnd, End };
    // Reads tokens up to the next event the reader cares about.
    Event Advance();
    // Runs a step, turning a stop or time-out into a cancelled command.
    template <typename Step>
    auto Guarded(Step step) -> decltype(step());
    const ColumnInfo& Column(int ordinal) const;
    struct ValueView ValueOf(int ordinal) const;
    qint64 IntegerIn(int ordinal, qint64 low, qint64 high) const;

    CommandHost* connection_;
    Deadline deadline_;
    std::stop_token stop_;
    ReplyStream stream_;
    TokenReader tokens_;
    Columns columns_;
    bool inResultSet_ = false;
    bool pendingResultSet_ = false;
    bool hasRow_ = false;
    bool finished_ = false;
    QList<SqlServerMessage> errors_;
};

}
