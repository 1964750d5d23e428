#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <variant>

namespace Quillfen::Testing::Tds {

// The column types the test server can describe in COLMETADATA and encode in rows.
enum class SqlType {
    Int,
    BigInt,
    SmallInt,
    TinyInt,
    Bit,
    NVarChar,     // nvarchar(Length); Length in characters, 1..4000
    NVarCharMax,  // nvarchar(max), sent as partially length-prefixed chunks
    VarChar,      // varchar(Length) in the column's collation (code page 1252 by default)
    DateTime,
    DateTime2,    // datetime2(Scale)
    Decimal,      // decimal(Precision, Scale)
    Float,
    UniqueIdentifier,
};

// The 5-byte collation of the TDS wire: LCID and flags, then the sort id.
// The default is SQL_Latin1_General_CP1_CI_AS.
struct WireCollation {
    std::uint32_t LcidAndFlags = 0x00D00409;
    std::uint8_t SortId = 0x34;

    bool operator==(const WireCollation&) const = default;
};

struct ColumnSpec {
    QString Name;
    SqlType Type = SqlType::NVarChar;
    int Length = 128;     // characters, for NVarChar and VarChar
    int Precision = 18;   // Decimal
    int Scale = 0;        // Decimal, DateTime2 (0..7)
    bool Nullable = true;
    WireCollation Collation;

    bool operator==(const ColumnSpec&) const = default;
};

// Text for a decimal column ("-12.50") so that no precision is lost on the way.
struct DecimalText {
    QString Text;
    bool operator==(const DecimalText&) const = default;
};

// One cell. monostate is SQL NULL. Integers serve every integer type and Bit;
// QString serves NVarChar, NVarCharMax and VarChar; QDateTime (taken as its
// wall-clock value, no zone conversion) serves DateTime and DateTime2.
using SqlValue = std::variant<std::monostate, std::int64_t, double, bool, QString, QDateTime, QUuid, DecimalText>;

using SqlRow = QList<SqlValue>;

inline SqlValue Null() { return std::monostate{}; }

}
