#include "platform/tds/TdsDataReader.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/OperationCanceled.h"
#include "platform/tds/NullValueError.h"
#include "platform/tds/CommandHost.h"
#include "platform/tds/ValueView.h"
#include "platform/tds/WireError.h"

#include <limits>

namespace Quillfen::Tds {

TdsDataReader::TdsDataReader(CommandHost& connection, Deadline deadline, std::stop_token stop)
    : connection_(&connection), deadline_(deadline), stop_(std::move(stop)),
      stream_([this](std::vector<std::uint8_t>& out) {
          if (!connection_)
              ThrowConnectionError(QStringLiteral("The connection to the server is closed."));
          // The socket sees a stop only while it waits; a reply that keeps arriving
          // never makes it wait, so every packet asks.
          ThrowIfStopped(stop_);
          return connection_->ReadReplyPacket(out, deadline_, stop_);
      }),
      tokens_(stream_), columns_(std::make_shared<const std::vector<ColumnInfo>>())
{
}

TdsDataReader::~TdsDataReader()
{
    try {
        Close();
    } catch (...) {
        // Close already left the connection closed; a destructor must not throw.
    }
}

template <typename Step>
auto TdsDataReader::Guarded(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const TimeoutError&) {
        finished_ = true;
        hasRow_ = false;
        if (connection_)
            connection_->CancelRunningCommand();
        const bool usable = connection_ && connection_->IsUsable();
        throw SqlServerError(QStringLiteral("The command timed out before the server finished it."),
                             SqlServerError::TimeoutNumber, usable);
    } catch (const OperationCanceled&) {
        finished_ = true;
        hasRow_ = false;
        if (connection_)
            connection_->CancelRunningCommand();
        throw;
    } catch (const SqlServerError& error) {
        if (error.ConnectionUsable())
            throw;
        finished_ = true;
        hasRow_ = false;
        if (connection_)
            connection_->MarkBroken();
        // A severe server error is followed by the server closing the connection;
        // its own messages say more than the broken wire does.
        if (!errors_.isEmpty()) {
            const QList<SqlServerMessage> errors = std::exchange(errors_, {});
            throw SqlServerError(errors.first().Message, errors, false, std::current_exception());
        }
        throw;
    }
}

TdsDataReader::Event TdsDataReader::Advance()
{
    // A reply is finite: every pass consumes at least one token from the wire.
    for (;;) {
        const TokenKind kind = tokens_.Next();
        switch (kind) {
        case TokenKind::End:
            finished_ = true;
            if (!errors_.isEmpty()) {
                const QList<SqlServerMessage> errors = std::exchange(errors_, {});
                throw SqlServerError(errors.first().Message, errors, true);
            }
            return Event::End;
        case TokenKind::ColumnMetadata:
            if (tokens_.CurrentColumns()->empty())
                continue;
            return Event::ResultSet;
        case TokenKind::Row:
            if (!errors_.isEmpty())
                continue;
            return Event::Row;
        case TokenKind::Done:
            if (!errors_.isEmpty()) {
                const QList<SqlServerMessage> errors = std::exchange(errors_, {});
                throw SqlServerError(errors.first().Message, errors, true);
            }
            return Event::ResultEnd;
        case TokenKind::Error:
            errors_.append(tokens_.Message());
            continue;
        case TokenKind::EnvChange:
            if (connection_)
                connection_->ApplyEnvChange(tokens_);
            continue;
        default:
            continue;
        }
    }
}

void TdsDataReader::Start()
{
    Guarded([&]() {
        while (!finished_) {
            const Event event = Advance();
            if (event == Event::ResultSet) {
                columns_ = tokens_.CurrentColumns();
                inResultSet_ = true;
                return;
            }
        }
    });
}

bool TdsDataReader::Read()
{
    return Guarded([&]() {
        hasRow_ = false;
        if (!inResultSet_ || finished_)
            return false;
        for (;;) {
            switch (Advance()) {
            case Event::Row:
                hasRow_ = true;
                return true;
            case Event::ResultSet:
                pendingResultSet_ = true;
                inResultSet_ = false;
                return false;
            case Event::ResultEnd:
            case Event::End:
                inResultSet_ = false;
                return false;
            }
        }
    });
}

bool TdsDataReader::NextResult()
{
    return Guarded([&]() {
        hasRow_ = false;
        while (inResultSet_ && !finished_) {
            const Event event = Advance();
            if (event == Event::ResultSet)
                pendingResultSet_ = true;
            if (event != Event::Row)
                inResultSet_ = false;
        }
        if (pendingResultSet_) {
            pendingResultSet_ = false;
            columns_ = tokens_.CurrentColumns();
            inResultSet_ = true;
            return true;
        }
        columns_ = std::make_shared<const std::vector<ColumnInfo>>();
        while (!finished_) {
            if (Advance() == Event::ResultSet) {
                columns_ = tokens_.CurrentColumns();
                inResultSet_ = true;
                return true;
            }
        }
        return false;
    });
}

void TdsDataReader::Close()
{
    hasRow_ = false;
    inResultSet_ = false;
    if (!connection_)
        return;
    CommandHost* connection = std::exchange(connection_, nullptr);
    // Reading out what is left could take as long as the command; the server stops
    // at once on ATTENTION instead, and the acknowledgement is read before the next
    // command.
    if (!finished_ && !stream_.MessageEnded())
        connection->CancelRunningCommand();
    finished_ = true;
    connection->ReaderDone(this);
}

int TdsDataReader::FieldCount() const
{
    return int(columns_->size());
}

const ColumnInfo& TdsDataReader::Column(int ordinal) const
{
    if (ordinal < 0 || ordinal >= FieldCount())
        throw InvalidOperationError(QStringLiteral("There is no column %1 in this result.").arg(ordinal));
    return (*columns_)[std::size_t(ordinal)];
}

QString TdsDataReader::ColumnName(int ordinal) const
{
    return Column(ordinal).Name;
}

QString TdsDataReader::ColumnTypeName(int ordinal) const
{
    return Column(ordinal).Type.Name();
}

bool TdsDataReader::IsNull(int ordinal) const
{
    Column(ordinal);
    if (!hasRow_)
        throw InvalidOperationError(QStringLiteral("There is no current row to read."));
    return tokens_.Row().Cells[std::size_t(ordinal)].Null;
}

ValueView TdsDataReader::ValueOf(int ordinal) const
{
    const ColumnInfo& column = Column(ordinal);
    if (!hasRow_)
        throw InvalidOperationError(QStringLiteral("There is no current row to read."));
    const Cell& cell = tokens_.Row().Cells[std::size_t(ordinal)];
    if (cell.Null)
        throw NullValueError(QStringLiteral("The value of column %1 (\"%2\") is NULL.").arg(ordinal).arg(column.Name));
    return ValueView{&column.Type, tokens_.Row().DataOf(cell), cell.Size};
}

qint64 TdsDataReader::IntegerIn(int ordinal, qint64 low, qint64 high) const
{
    const qint64 value = ValueOf(ordinal).ToInteger();
    if (value < low || value > high)
        throw InvalidOperationError(
            QStringLiteral("The value of column %1 does not fit the requested integer type.").arg(ordinal));
    return value;
}

QString TdsDataReader::GetString(int ordinal) const { return ValueOf(ordinal).ToText(); }
bool TdsDataReader::GetBoolean(int ordinal) const { return ValueOf(ordinal).ToInteger() != 0; }
quint8 TdsDataReader::GetByte(int ordinal) const { return quint8(IntegerIn(ordinal, 0, 255)); }
qint16 TdsDataReader::GetInt16(int ordinal) const
{
    return qint16(IntegerIn(ordinal, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}
qint32 TdsDataReader::GetInt32(int ordinal) const
{
    return qint32(IntegerIn(ordinal, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}
qint64 TdsDataReader::GetInt64(int ordinal) const { return ValueOf(ordinal).ToInteger(); }
double TdsDataReader::GetDouble(int ordinal) const { return ValueOf(ordinal).ToDouble(); }
QString TdsDataReader::GetDecimalText(int ordinal) const { return ValueOf(ordinal).ToDecimalText(); }
QDateTime TdsDataReader::GetDateTime(int ordinal) const { return ValueOf(ordinal).ToDateTime(); }
QUuid TdsDataReader::GetGuid(int ordinal) const { return ValueOf(ordinal).ToGuid(); }
QByteArray TdsDataReader::GetBytes(int ordinal) const { return ValueOf(ordinal).ToBytes(); }

QVariant TdsDataReader::GetValue(int ordinal) const
{
    if (IsNull(ordinal))
        return QVariant();
    return ValueOf(ordinal).ToVariant();
}

}
