#pragma once

// A data reader over rows given in the test: each value a QVariant, an invalid one
// standing for NULL. Typed getters behave as the client's do: NULL raises
// NullValueError, a value of another kind or a column out of range raises
// InvalidOperationError. A planned server error is raised on reaching a row.

#include "foundation/InvalidOperationError.h"
#include "foundation/SqlServerError.h"
#include "platform/tds/DataReader.h"
#include "platform/tds/NullValueError.h"

#include <QList>
#include <QVariant>

#include <limits>
#include <optional>

namespace Quillfen::Sql::Schema::Testing {

using Row = QList<QVariant>;
using ResultSet = QList<Row>;

inline QVariant Null() { return QVariant(); }

class FakeDataReader : public Tds::DataReader {
public:
    explicit FakeDataReader(QList<ResultSet> sets) : sets_(std::move(sets)) {}
    ~FakeDataReader() override { Close(); }

    // Raises a server error instead of moving to the given row of the given set.
    void FailAt(int set, int row) { failSet_ = set; failRow_ = row; }

    bool Read() override
    {
        if (set_ >= sets_.size())
            return false;
        if (set_ == failSet_ && row_ + 1 == failRow_)
            throw SqlServerError(QStringLiteral("Planned failure."), {SqlServerMessage{50000, 1, 16, "Planned failure."}}, true);
        if (row_ + 1 >= sets_[set_].size()) {
            row_ = sets_[set_].size();
            return false;
        }
        ++row_;
        return true;
    }

    bool NextResult() override
    {
        ++set_;
        row_ = -1;
        if (set_ == failSet_ && failRow_ < 0)
            throw SqlServerError(QStringLiteral("Planned failure."), {SqlServerMessage{50000, 1, 16, "Planned failure."}}, true);
        return set_ < sets_.size();
    }

    void Close() override { closed_ = true; }
    bool Closed() const { return closed_; }
    int CurrentSet() const { return set_; }

    int FieldCount() const override { return Current().size(); }
    QString ColumnName(int) const override { return {}; }
    QString ColumnTypeName(int) const override { return {}; }

    bool IsNull(int ordinal) const override { return !At(ordinal).isValid(); }
    QString GetString(int ordinal) const override
    {
        const QVariant value = Value(ordinal);
        if (value.typeId() != QMetaType::QString)
            throw InvalidOperationError(QStringLiteral("Not text."));
        return value.toString();
    }
    bool GetBoolean(int ordinal) const override
    {
        const QVariant value = Value(ordinal);
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        return Integer(ordinal, 0, 1) != 0;
    }
    quint8 GetByte(int ordinal) const override { return static_cast<quint8>(Integer(ordinal, 0, 255)); }
    qint16 GetInt16(int ordinal) const override { return static_cast<qint16>(Integer(ordinal, -32768, 32767)); }
    qint32 GetInt32(int ordinal) const override
    {
        return static_cast<qint32>(Integer(ordinal, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    }
    qint64 GetInt64(int ordinal) const override
    {
        return Integer(ordinal, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }
    double GetDouble(int ordinal) const override { return Value(ordinal).toDouble(); }
    QString GetDecimalText(int ordinal) const override { return Value(ordinal).toString(); }
    QDateTime GetDateTime(int ordinal) const override
    {
        const QVariant value = Value(ordinal);
        if (value.typeId() != QMetaType::QDateTime)
            throw InvalidOperationError(QStringLiteral("Not a date."));
        return value.toDateTime();
    }
    QUuid GetGuid(int ordinal) const override { return Value(ordinal).toUuid(); }
    QByteArray GetBytes(int ordinal) const override { return Value(ordinal).toByteArray(); }
    QVariant GetValue(int ordinal) const override { return At(ordinal); }

private:
    const Row& Current() const
    {
        if (set_ >= sets_.size() || row_ < 0 || row_ >= sets_[set_].size())
            throw InvalidOperationError(QStringLiteral("No current row."));
        return sets_[set_][row_];
    }
    QVariant At(int ordinal) const
    {
        const Row& row = Current();
        if (ordinal < 0 || ordinal >= row.size())
            throw InvalidOperationError(QStringLiteral("No such column."));
        return row[ordinal];
    }
    QVariant Value(int ordinal) const
    {
        QVariant value = At(ordinal);
        if (!value.isValid())
            throw Tds::NullValueError(QStringLiteral("The value is NULL."));
        return value;
    }
    qint64 Integer(int ordinal, qint64 low, qint64 high) const
    {
        const QVariant value = Value(ordinal);
        bool ok = false;
        const qint64 number = value.typeId() == QMetaType::QString ? 0 : value.toLongLong(&ok);
        if (!ok || number < low || number > high)
            throw InvalidOperationError(QStringLiteral("Not an integer of that size."));
        return number;
    }

    QList<ResultSet> sets_;
    int set_ = 0;
    int row_ = -1;
    int failSet_ = -1;
    int failRow_ = -1;
    bool closed_ = false;
};

}
