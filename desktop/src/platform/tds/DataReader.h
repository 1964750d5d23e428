#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace Quillfen::Tds {

// Reads the result sets of one command, row by row. Every column of the current row
// can be read by position in any order and as often as wanted. Reading past the
// end, or a column out of range, raises InvalidOperationError; a typed getter that
// meets NULL raises NullValueError; a value of another kind raises
// InvalidOperationError. A server error in the reply raises SqlServerError from
// Read or NextResult, at the point where it arrives.
class DataReader {
public:
    virtual ~DataReader() = default;

    // Moves to the next row of the current result set; false at its end.
    virtual bool Read() = 0;
    // Moves to the next result set; false when there is none.
    virtual bool NextResult() = 0;
    // Reads and drops what is left of the reply, so the connection can run the next
    // command. Called by the destructor too (bounded; a failure closes the connection).
    virtual void Close() = 0;

    virtual int FieldCount() const = 0;
    virtual QString ColumnName(int ordinal) const = 0;
    // The server's type name of the column, such as "nvarchar" or "int".
    virtual QString ColumnTypeName(int ordinal) const = 0;

    virtual bool IsNull(int ordinal) const = 0;
    // Text of char, varchar, nchar, nvarchar (any length, max included), text, ntext.
    virtual QString GetString(int ordinal) const = 0;
    // Any integer column (tinyint to bigint) and bit; raise when the value does not fit.
    virtual bool GetBoolean(int ordinal) const = 0;
    virtual quint8 GetByte(int ordinal) const = 0;
    virtual qint16 GetInt16(int ordinal) const = 0;
    virtual qint32 GetInt32(int ordinal) const = 0;
    virtual qint64 GetInt64(int ordinal) const = 0;
    // float, real, and decimal, numeric and money converted.
    virtual double GetDouble(int ordinal) const = 0;
    // decimal, numeric, money as exact invariant text, such as "-12.3400".
    virtual QString GetDecimalText(int ordinal) const = 0;
    // datetime, smalldatetime, datetime2, date (at midnight); without a time zone:
    // the stored wall-clock time, carried with the UTC time spec so that no local
    // zone rule (a daylight-saving gap) can shift or invalidate it. datetimeoffset
    // gives its wall-clock time at its own offset.
    virtual QDateTime GetDateTime(int ordinal) const = 0;
    virtual QUuid GetGuid(int ordinal) const = 0;
    virtual QByteArray GetBytes(int ordinal) const = 0;
    // Any value as a QVariant; an invalid QVariant for NULL.
    virtual QVariant GetValue(int ordinal) const = 0;

    // Text or nothing: the common form of an optional catalog text.
    std::optional<QString> GetStringOrNull(int ordinal) const
    {
        return IsNull(ordinal) ? std::nullopt : std::optional<QString>(GetString(ordinal));
    }
};

}
