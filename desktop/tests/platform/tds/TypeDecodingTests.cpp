// Every type the reader decodes, as a table: each case is one COLMETADATA column
// and one ROW value written by hand from the wire format.
#include "WireBytes.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/SqlServerError.h"
#include "platform/tds/NullValueError.h"
#include "platform/tds/TdsDataReader.h"
#include "platform/tds/WireError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

const QByteArray Latin1General = Hex("09 04 D0 00 34");  // SQL_Latin1_General_CP1_CI_AS
const QByteArray Utf8Collation = Hex("09 04 D0 04 00");  // the UTF-8 flag set
const QByteArray Cyrillic = Hex("19 04 D0 00 00");       // Russian, code page 1251
const QByteArray Hebrew = Hex("0D 04 D0 00 00");         // code page 1255, with combining marks
const QByteArray Vietnamese = Hex("2A 04 D0 00 00");     // code page 1258, with combining marks

QByteArray Done()
{
    return Bytes().U8(0xFD).U16(0x10).U16(0xC1).U64(1);
}

// A reply of one column of the given TYPE_INFO and one row holding value.
QByteArray OneValue(const QByteArray& typeInfo, const QByteArray& value)
{
    return Bytes().U8(0x81).U16(1).U32(0).U16(0x09).Raw(typeInfo).BVarChar(QStringLiteral("c"))
        .U8(0xD1).Raw(value).Raw(Done());
}

struct Case {
    const char* Name;
    QByteArray TypeInfo;
    QByteArray Value;
    QString TypeName;
    std::function<void(const DataReader&)> Check;
};

QByteArray Plp(const QList<QByteArray>& chunks, std::uint64_t total)
{
    Bytes out;
    out.U64(total);
    for (const QByteArray& chunk : chunks)
        out.U32(std::uint32_t(chunk.size())).Raw(chunk);
    out.U32(0);
    return out;
}

QByteArray Utf16(const QString& text)
{
    return Bytes().Utf16(text);
}

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

std::vector<Case> Cases()
{
    const QString code = QStringLiteral("CREATE VIEW v AS SELECT N'\u4e2d\u00e9' AS x");
    const QByteArray codeBytes = Utf16(code);
    return {
        {"tinyint", Hex("30"), Hex("FF"), "tinyint", [](const DataReader& r) { EXPECT_EQ(r.GetByte(0), 255); }},
        {"smallint", Hex("34"), Hex("D4 FE"), "smallint", [](const DataReader& r) { EXPECT_EQ(r.GetInt16(0), -300); }},
        {"int", Hex("38"), Hex("FE FF FF FF"), "int", [](const DataReader& r) { EXPECT_EQ(r.GetInt32(0), -2); }},
        {"bigint", Hex("7F"), Hex("00 00 00 00 00 01 00 00"), "bigint",
         [](const DataReader& r) { EXPECT_EQ(r.GetInt64(0), qint64(1) << 40); }},
        {"intn of 4", Hex("26 04"), Hex("04 2A 00 00 00"), "int", [](const DataReader& r) {
             EXPECT_EQ(r.GetInt32(0), 42);
             EXPECT_EQ(r.GetInt64(0), 42);
             EXPECT_EQ(r.GetValue(0), QVariant::fromValue(qint32(42)));
         }},
        {"intn null", Hex("26 08"), Hex("00"), "bigint", [](const DataReader& r) {
             EXPECT_TRUE(r.IsNull(0));
             EXPECT_THROW(r.GetInt64(0), NullValueError);
             EXPECT_FALSE(r.GetValue(0).isValid());
         }},
        {"intn too big for int32", Hex("26 08"), Hex("08 00 00 00 00 01 00 00 00"), "bigint",
         [](const DataReader& r) { EXPECT_THROW(r.GetInt32(0), InvalidOperationError); }},
        {"bit", Hex("32"), Hex("01"), "bit", [](const DataReader& r) { EXPECT_TRUE(r.GetBoolean(0)); }},
        {"bitn", Hex("68 01"), Hex("01 00"), "bit", [](const DataReader& r) {
             EXPECT_FALSE(r.GetBoolean(0));
             EXPECT_EQ(r.GetValue(0), QVariant(false));
         }},
        {"float", Hex("3E"), Hex("00 00 00 00 00 00 04 40"), "float",
         [](const DataReader& r) { EXPECT_DOUBLE_EQ(r.GetDouble(0), 2.5); }},
        {"real", Hex("3B"), Hex("00 00 20 40"), "real", [](const DataReader& r) { EXPECT_DOUBLE_EQ(r.GetDouble(0), 2.5); }},
        {"floatn of 8", Hex("6D 08"), Hex("08 00 00 00 00 00 00 F0 BF"), "float",
         [](const DataReader& r) { EXPECT_DOUBLE_EQ(r.GetDouble(0), -1.0); }},
        {"decimal(10,2)", Hex("6A 05 0A 02"), Hex("05 00 E2 04 00 00"), "decimal", [](const DataReader& r) {
             EXPECT_EQ(r.GetDecimalText(0), QStringLiteral("-12.50"));
             EXPECT_DOUBLE_EQ(r.GetDouble(0), -12.5);
         }},
        {"numeric(38,4) large", Hex("6C 11 26 04"),
         Hex("11 01 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 0F"), "numeric", [](const DataReader& r) {
             EXPECT_EQ(r.GetDecimalText(0), QStringLiteral("2126764793255865396646091296448551.3215"));
         }},
        {"decimal fraction below one", Hex("6A 05 05 04"), Hex("05 01 05 00 00 00"), "decimal",
         [](const DataReader& r) { EXPECT_EQ(r.GetDecimalText(0), QStringLiteral("0.0005")); }},
        {"money", Hex("3C"), Hex("FF FF FF FF F8 1D FE FF"), "money",
         [](const DataReader& r) { EXPECT_EQ(r.GetDecimalText(0), QStringLiteral("-12.3400")); }},
        {"smallmoney", Hex("7A"), Hex("10 27 00 00"), "smallmoney",
         [](const DataReader& r) { EXPECT_EQ(r.GetDecimalText(0), QStringLiteral("1.0000")); }},
        {"moneyn of 8", Hex("6E 08"), Hex("08 00 00 00 00 A0 86 01 00"), "money",
         [](const DataReader& r) { EXPECT_DOUBLE_EQ(r.GetDouble(0), 10.0); }},
        {"datetime", Hex("3D"), Hex("F0 94 00 00 9A A0 ED 00"), "datetime", [](const DataReader& r) {
             // 2004-05-23 14:25:10.487: 38128 days after 1900, 15573146 ticks of 1/300 s.
             EXPECT_EQ(r.GetDateTime(0), At(2004, 5, 23, 14, 25, 10, 487));
         }},
        {"smalldatetime", Hex("3A"), Hex("F0 94 61 03"), "smalldatetime",
         [](const DataReader& r) { EXPECT_EQ(r.GetDateTime(0), At(2004, 5, 23, 14, 25)); }},
        {"datetimen of 8", Hex("6F 08"), Hex("08 00 00 00 00 00 00 00 00"), "datetime",
         [](const DataReader& r) { EXPECT_EQ(r.GetDateTime(0), At(1900, 1, 1)); }},
        {"date", Hex("28"), Hex("03 80 46 0B"), "date",
         [](const DataReader& r) { EXPECT_EQ(r.GetDateTime(0), At(2024, 2, 29)); }},
        {"time(7)", Hex("29 07"), Hex("05 00 CA 9A 3B 00"), "time", [](const DataReader& r) {
             // 1,000,000,000 units of 100 ns = 100 s.
             EXPECT_EQ(r.GetValue(0).toTime(), QTime(0, 1, 40));
         }},
        {"datetime2(3)", Hex("2A 03"), Hex("07 D2 04 00 00 80 46 0B"), "datetime2",
         [](const DataReader& r) { EXPECT_EQ(r.GetDateTime(0), At(2024, 2, 29, 0, 0, 1, 234)); }},
        {"datetime2(0) at the end of time", Hex("2A 00"), Hex("06 7F 51 01 DA B9 37"), "datetime2",
         [](const DataReader& r) { EXPECT_EQ(r.GetDateTime(0), At(9999, 12, 31, 23, 59, 59)); }},
        {"datetimeoffset(0) at +02:00", Hex("2B 00"), Hex("08 00 00 00 80 46 0B 78 00"), "datetimeoffset",
         [](const DataReader& r) {
             EXPECT_EQ(r.GetDateTime(0), At(2024, 2, 29, 2, 0));
             EXPECT_EQ(r.GetValue(0).toDateTime().offsetFromUtc(), 7200);
         }},
        {"uniqueidentifier", Hex("24 10"), Hex("10 FF 19 96 6F 86 8B 11 D0 B4 2D 00 C0 4F C9 64 FF"),
         "uniqueidentifier", [](const DataReader& r) {
             EXPECT_EQ(r.GetGuid(0), QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")));
         }},
        {"nvarchar", Bytes().U8(0xE7).U16(40).Raw(Latin1General), Bytes().U16(6).Utf16(QStringLiteral("\u00e9t\u00e9")),
         "nvarchar", [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("\u00e9t\u00e9")); }},
        {"nvarchar null", Bytes().U8(0xE7).U16(40).Raw(Latin1General), Hex("FF FF"), "nvarchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetStringOrNull(0), std::nullopt); }},
        {"nchar", Bytes().U8(0xEF).U16(4).Raw(Latin1General), Bytes().U16(4).Utf16(QStringLiteral("ab")), "nchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("ab")); }},
        {"nvarchar(max) in odd chunks", Bytes().U8(0xE7).U16(0xFFFF).Raw(Latin1General),
         Plp({codeBytes.left(3), codeBytes.mid(3, 1), codeBytes.mid(4)}, std::uint64_t(codeBytes.size())), "nvarchar",
         [code](const DataReader& r) { EXPECT_EQ(r.GetString(0), code); }},
        {"nvarchar(max) of unknown length", Bytes().U8(0xE7).U16(0xFFFF).Raw(Latin1General),
         Plp({codeBytes}, 0xFFFFFFFFFFFFFFFEull), "nvarchar", [code](const DataReader& r) { EXPECT_EQ(r.GetString(0), code); }},
        {"nvarchar(max) empty", Bytes().U8(0xE7).U16(0xFFFF).Raw(Latin1General), Plp({}, 0), "nvarchar",
         [](const DataReader& r) {
             EXPECT_FALSE(r.IsNull(0));
             EXPECT_EQ(r.GetString(0), QString());
         }},
        {"nvarchar(max) null", Bytes().U8(0xE7).U16(0xFFFF).Raw(Latin1General), Hex("FF FF FF FF FF FF FF FF"),
         "nvarchar", [](const DataReader& r) { EXPECT_TRUE(r.IsNull(0)); }},
        {"varchar in code page 1252", Bytes().U8(0xA7).U16(20).Raw(Latin1General), Hex("04 00 63 61 66 E9"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("caf\u00e9")); }},
        {"varchar 1252 specials", Bytes().U8(0xA7).U16(20).Raw(Latin1General), Hex("02 00 80 99"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("\u20ac\u2122")); }},
        {"varchar in UTF-8", Bytes().U8(0xA7).U16(20).Raw(Utf8Collation), Hex("05 00 63 61 66 C3 A9"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("caf\u00e9")); }},
        {"varchar in code page 1251", Bytes().U8(0xA7).U16(20).Raw(Cyrillic), Hex("03 00 EC E8 F0"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("\u043c\u0438\u0440")); }},
        {"varchar in code page 1255 ending in a letter a mark could follow", Bytes().U8(0xA7).U16(20).Raw(Hebrew),
         Hex("03 00 F9 EC E5"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("\u05e9\u05dc\u05d5")); }},
        {"varchar in code page 1255 with a letter before an undefined byte", Bytes().U8(0xA7).U16(20).Raw(Hebrew),
         Hex("03 00 E5 FF 61"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("\u05d5\ufffda")); }},
        {"varchar in code page 1258", Bytes().U8(0xA7).U16(20).Raw(Vietnamese), Hex("03 00 56 69 EA"), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("Vi\u00ea")); }},
        {"char", Bytes().U8(0xAF).U16(3).Raw(Latin1General), Hex("03 00 61 62 20"), "char",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("ab ")); }},
        {"varchar(max)", Bytes().U8(0xA7).U16(0xFFFF).Raw(Latin1General), Plp({"ab", "c"}, 3), "varchar",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("abc")); }},
        {"varbinary", Hex("A5 10 00"), Hex("03 00 01 02 03"), "varbinary", [](const DataReader& r) {
             EXPECT_EQ(r.GetBytes(0), Hex("01 02 03"));
             EXPECT_THROW(r.GetString(0), InvalidOperationError);
         }},
        {"binary", Hex("AD 02 00"), Hex("02 00 FF 00"), "binary",
         [](const DataReader& r) { EXPECT_EQ(r.GetBytes(0), Hex("FF 00")); }},
        {"varbinary(max)", Hex("A5 FF FF"), Plp({Hex("01"), Hex("02 03")}, 3), "varbinary",
         [](const DataReader& r) { EXPECT_EQ(r.GetBytes(0), Hex("01 02 03")); }},
        {"text", Bytes().U8(0x23).U32(0x7FFFFFFF).Raw(Latin1General).U8(1).UsVarChar(QStringLiteral("t")),
         Bytes().U8(16).Raw(QByteArray(16, 'p')).Raw(QByteArray(8, 's')).U32(2).Raw("hi"), "text",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("hi")); }},
        {"ntext null", Bytes().U8(0x63).U32(0x7FFFFFFE).Raw(Latin1General).U8(0), Hex("00"), "ntext",
         [](const DataReader& r) { EXPECT_TRUE(r.IsNull(0)); }},
        {"image", Bytes().U8(0x22).U32(0x7FFFFFFF).U8(0),
         Bytes().U8(16).Raw(QByteArray(16, 'p')).Raw(QByteArray(8, 's')).U32(1).Raw(Hex("AB")), "image",
         [](const DataReader& r) { EXPECT_EQ(r.GetBytes(0), Hex("AB")); }},
        {"xml", Hex("F1 00"), Plp({Utf16(QStringLiteral("<a/>"))}, 8), "xml",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("<a/>")); }},
        {"sql_variant holding an int", Hex("62 10 1F 00 00"), Hex("06 00 00 00 38 00 07 00 00 00"), "sql_variant",
         [](const DataReader& r) {
             EXPECT_EQ(r.GetInt32(0), 7);
             EXPECT_EQ(r.GetValue(0), QVariant::fromValue(qint32(7)));
         }},
        {"sql_variant holding nvarchar", Hex("62 10 1F 00 00"),
         Bytes().U32(2 + 7 + 4).U8(0xE7).U8(7).Raw(Latin1General).U16(8000).Utf16(QStringLiteral("ok")), "sql_variant",
         [](const DataReader& r) { EXPECT_EQ(r.GetString(0), QStringLiteral("ok")); }},
        {"sql_variant holding decimal", Hex("62 10 1F 00 00"), Hex("09 00 00 00 6A 02 05 02 01 39 30 00 00"),
         "sql_variant", [](const DataReader& r) { EXPECT_EQ(r.GetDecimalText(0), QStringLiteral("123.45")); }},
        {"sql_variant null", Hex("62 10 1F 00 00"), Hex("00 00 00 00"), "sql_variant",
         [](const DataReader& r) { EXPECT_TRUE(r.IsNull(0)); }},
    };
}

}

TEST(TypeDecoding, decodes_every_type_in_a_row)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // Tiny packets make every value straddle packet boundaries.
        for (const qsizetype chunk : {qsizetype(1) << 20, qsizetype(3)}) {
            CannedHost host(OneValue(c.TypeInfo, c.Value), chunk);
            TdsDataReader reader(host, Deadline{}, {});
            reader.Start();
            ASSERT_EQ(reader.FieldCount(), 1);
            EXPECT_EQ(reader.ColumnTypeName(0), c.TypeName);
            ASSERT_TRUE(reader.Read());
            c.Check(reader);
            c.Check(reader);  // readable again
            EXPECT_FALSE(reader.Read());
        }
    }
}

TEST(TypeDecoding, reads_null_bitmap_rows)
{
    // Three int columns; the second is NULL by the bitmap.
    const QByteArray reply = Bytes()
                                 .U8(0x81).U16(3)
                                 .U32(0).U16(9).U8(0x26).U8(4).BVarChar("a")
                                 .U32(0).U16(9).U8(0x26).U8(4).BVarChar("b")
                                 .U32(0).U16(9).U8(0x26).U8(4).BVarChar("c")
                                 .U8(0xD2).U8(0x02).U8(4).U32(1).U8(4).U32(3)
                                 .Raw(Done());
    CannedHost host(reply);
    TdsDataReader reader(host, Deadline{}, {});
    reader.Start();
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetInt32(2), 3);
    EXPECT_TRUE(reader.IsNull(1));
    EXPECT_EQ(reader.GetInt32(0), 1);
    EXPECT_EQ(reader.ColumnName(1), QStringLiteral("b"));
    EXPECT_THROW(reader.GetInt32(3), InvalidOperationError);
    EXPECT_THROW(reader.GetInt32(-1), InvalidOperationError);
}

TEST(TypeDecoding, skips_tokens_it_has_no_use_for)
{
    const QByteArray reply = Bytes()
                                 .U8(0xE4).U32(3).Raw("xyz")             // SESSIONSTATE
                                 .U8(0x81).U16(1).U32(0).U16(9).U8(0x38).BVarChar("n")
                                 .U8(0xA9).U16(2).U16(1)                 // ORDER
                                 .U8(0xA4).U16(2).U16(0)                 // TABNAME
                                 .U8(0xA5).U16(3).U8(1).U8(1).U8(0)      // COLINFO
                                 .U8(0xD1).U32(5)
                                 .U8(0xAB).U16(14).U32(0).U8(1).U8(0).UsVarChar("").BVarChar("").BVarChar("").U32(0)
                                 .Raw(Done())
                                 .U8(0x79).U32(0)                        // RETURNSTATUS
                                 .U8(0xFE).U16(0).U16(0xE0).U64(0);      // DONEPROC
    CannedHost host(reply);
    TdsDataReader reader(host, Deadline{}, {});
    reader.Start();
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetInt32(0), 5);
    EXPECT_FALSE(reader.Read());
    EXPECT_FALSE(reader.NextResult());
}

TEST(TypeDecoding, a_severe_error_before_the_connection_drops_is_what_the_caller_sees)
{
    // An ERROR of class 20, then the server closes the connection.
    struct ClosingHost : CannedHost {
        using CannedHost::CannedHost;
        bool ReadReplyPacket(std::vector<std::uint8_t>& out, Deadline deadline, const std::stop_token& stop) override
        {
            if (sent_)
                ThrowConnectionError(QStringLiteral("The server closed the connection."));
            sent_ = true;
            CannedHost::ReadReplyPacket(out, deadline, stop);
            return true;
        }
        bool sent_ = false;
    };
    const QByteArray reply = Bytes().U8(0xAA).U16(28).U32(824).U8(2).U8(20).UsVarChar(QStringLiteral("I/O bad"))
                                 .BVarChar("").BVarChar("").U32(1);
    ClosingHost host(reply);
    try {
        TdsDataReader reader(host, Deadline{}, {});
        reader.Start();
        FAIL() << "no error";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), 824);
        EXPECT_EQ(error.Class(), 20);
        EXPECT_FALSE(error.ConnectionUsable());
        EXPECT_TRUE(host.Broken);
    }
}
