#pragma once

#include "platform/tds/TypeInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <cstdint>

namespace Quillfen::Tds {

// One non-null value's bytes with its type, and the conversions the reader's
// getters offer. A value of the wrong kind raises InvalidOperationError; bytes that
// cannot be a value of the type were refused when the row was read.
struct ValueView {
    const TypeInfo* Type = nullptr;
    const std::uint8_t* Data = nullptr;
    std::uint32_t Size = 0;

    QString ToText() const;
    // Integers of any width and bit.
    qint64 ToInteger() const;
    double ToDouble() const;
    QString ToDecimalText() const;
    QDateTime ToDateTime() const;
    QUuid ToGuid() const;
    QByteArray ToBytes() const;
    QVariant ToVariant() const;

    bool IsInteger() const;
};

// Checks a sql_variant's inner type and length when its row is read, so that a bad
// one is a protocol error of the stream rather than a surprise in a getter.
void CheckVariant(const std::uint8_t* data, std::uint32_t size);

}
