// Replies that break the grammar: each must end in a protocol SqlServerError that
// marks the connection unusable, never a crash, a hang or a huge allocation.
#include "WireBytes.h"

#include "foundation/SqlServerError.h"
#include "platform/tds/PreLogin.h"
#include "platform/tds/TdsDataReader.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

const QByteArray Latin1Collation = Hex("09 04 D0 00 34");

QByteArray IntColumn()
{
    return Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0x38).BVarChar("n");
}

QByteArray NVarCharMaxColumn()
{
    return Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0xE7).U16(0xFFFF).Raw(Latin1Collation).BVarChar("code");
}

QByteArray Done()
{
    return Bytes().U8(0xFD).U16(0).U16(0).U64(0);
}

struct Case {
    const char* Name;
    QByteArray Reply;
};

}

TEST(MalformedStreams, raise_protocol_errors_and_break_the_connection)
{
    const Case cases[] = {
        {"unknown token", Bytes().U8(0x01).U8(0x02)},
        {"unknown token after rows", Bytes().Raw(IntColumn()).U8(0xD1).U32(1).U8(0x42).Raw(Done())},
        {"cut inside DONE", Hex("FD 00 00 00")},
        {"cut inside a row", Bytes().Raw(IntColumn()).U8(0xD1).U16(7)},
        {"row without metadata", Bytes().U8(0xD1).U32(1).Raw(Done())},
        {"token longer than the reply", Bytes().U8(0xAB).U16(0xFFFF).U32(1)},
        {"message text longer than its token", Bytes().U8(0xAA).U16(8).U32(1).U8(1).U8(16).U16(500)},
        {"environment change running past its token",
         Bytes().U8(0xE3).U16(3).U8(1).U8(40).U8(0)},
        {"unknown data type", Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0x99).BVarChar("x")},
        {"int value of impossible length",
         Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0x26).U8(4).BVarChar("n").U8(0xD1).U8(3).Raw("abc").Raw(Done())},
        {"decimal of impossible precision", Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0x6A).U8(17).U8(60).U8(2).BVarChar("d")},
        {"time of impossible scale", Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0x2A).U8(9).BVarChar("t")},
        {"odd-length nvarchar", Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0xE7).U16(20).Raw(Latin1Collation).BVarChar("s")
                                    .U8(0xD1).U16(3).Raw("abc").Raw(Done())},
        {"long value announcing 4 GB but sending 4 bytes",
         Bytes().Raw(NVarCharMaxColumn()).U8(0xD1).U64(0xFFFFFFFFull).U32(0xFFFFFFF0u).Raw("abcd")},
        {"long value whose chunks miss its length",
         Bytes().Raw(NVarCharMaxColumn()).U8(0xD1).U64(10).U32(4).Raw("abcd").U32(0).Raw(Done())},
        {"long value without its last chunk", Bytes().Raw(NVarCharMaxColumn()).U8(0xD1).U64(4).U32(4).Raw("abcd")},
        {"sql_variant of unknown base type", Bytes().U8(0x81).U16(1).U32(0).U16(9).U8(0x62).U32(8016).BVarChar("v")
                                                  .U8(0xD1).U32(3).U8(0x99).U8(0).U8(1).Raw(Done())},
        {"routing to another protocol", Bytes().U8(0xE3).U16(8).U8(20).U16(5).U8(1).U16(1433).U16(0)},
        {"feature acknowledgement without end", Bytes().U8(0xAE).U8(1).U32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const qsizetype chunk : {qsizetype(1) << 20, qsizetype(1)}) {
            CannedHost host(c.Reply, chunk);
            try {
                TdsDataReader reader(host, Deadline{}, {});
                reader.Start();
                // Bounded: a reply of n bytes holds fewer than n rows and result sets.
                for (int i = 0; i < 64 && (reader.Read() || reader.NextResult()); ++i) {
                    if (reader.FieldCount() > 0 && reader.IsNull(0) == false)
                        reader.GetValue(0);
                }
                ADD_FAILURE() << "no error";
            } catch (const SqlServerError& error) {
                EXPECT_FALSE(error.ConnectionUsable());
                EXPECT_TRUE(host.Broken);
                EXPECT_TRUE(error.Message().startsWith(QStringLiteral("The server sent a malformed reply")))
                    << error.Message().toStdString();
            }
        }
    }
}

TEST(MalformedStreams, pre_login_answers_that_do_not_fit_are_refused)
{
    const Case cases[] = {
        {"empty", QByteArray()},
        {"no terminator", Hex("00 00 06 00 06")},
        {"option outside the message", Hex("01 00 06 00 05 FF 01")},
        {"cut option header", Hex("01 00")},
        {"no encryption option", Hex("00 00 06 00 06 FF 09 00 00 00 00 00")},
        {"empty encryption option", Hex("01 00 06 00 00 FF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(PreLogin::Decode(c.Reply), SqlServerError);
    }
}
