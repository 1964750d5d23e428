// The byte-exact example packets of the protocol document, as test vectors: the
// encoders must produce them where the example fixes every field, and the token
// reader must decode the example replies.
#include "WireBytes.h"

#include "platform/tds/Login7.h"
#include "platform/tds/Packet.h"
#include "platform/tds/PreLogin.h"
#include "platform/tds/Requests.h"
#include "platform/tds/TdsDataReader.h"
#include "platform/tds/TokenReader.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

const QByteArray PreLoginExample = Hex(
    "12 01 00 2F 00 00 01 00 00 00 1A 00 06 01 00 20 00 01 02 00 21 00 01 03 00 22 00 04 04 00 26 00"
    "01 FF 09 00 00 00 00 00 01 00 B8 0D 00 00 01");

const QByteArray Login7Example = Hex(
    "10 01 00 90 00 00 01 00 88 00 00 00 02 00 09 72 00 10 00 00 00 00 00 07 00 01 00 00 00 00 00 00"
    "E0 03 00 00 00 00 00 00 09 04 00 00 5E 00 08 00 6E 00 02 00 72 00 00 00 72 00 07 00 80 00 00 00"
    "80 00 00 00 80 00 04 00 88 00 00 00 88 00 00 00 00 50 8B E2 B7 8F 88 00 00 00 88 00 00 00 88 00"
    "00 00 00 00 00 00 73 00 6B 00 6F 00 73 00 74 00 6F 00 76 00 31 00 73 00 61 00 4F 00 53 00 51 00"
    "4C 00 2D 00 33 00 32 00 4F 00 44 00 42 00 43 00");

const QByteArray SqlBatchExample = Hex(
    "01 01 00 5C 00 00 01 00 16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 01 00 00 00 00 0A 00"
    "73 00 65 00 6C 00 65 00 63 00 74 00 20 00 27 00 66 00 6F 00 6F 00 27 00 20 00 61 00 73 00 20 00"
    "27 00 62 00 61 00 72 00 27 00 0A 00 20 00 20 00 20 00 20 00 20 00 20 00 20 00 20 00");

const QByteArray RpcExample = Hex(
    "03 01 00 2F 00 00 01 00 16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 01 00 00 00 00 04 00"
    "66 00 6F 00 6F 00 33 00 00 00 00 02 26 02 00");

const QByteArray LoginResponseExample = Hex(
    "04 01 01 61 00 00 01 00 E3 1B 00 01 06 6D 00 61 00 73 00 74 00 65 00 72 00 06 6D 00 61 00 73 00"
    "74 00 65 00 72 00 AB 58 00 45 16 00 00 02 00 25 00 43 00 68 00 61 00 6E 00 67 00 65 00 64 00 20"
    "00 64 00 61 00 74 00 61 00 62 00 61 00 73 00 65 00 20 00 63 00 6F 00 6E 00 74 00 65 00 78 00 74"
    "00 20 00 74 00 6F 00 20 00 27 00 6D 00 61 00 73 00 74 00 65 00 72 00 27 00 2E 00 00 00 00 00 00"
    "00 E3 08 00 07 05 09 04 D0 00 34 00 E3 17 00 02 0A 75 00 73 00 5F 00 65 00 6E 00 67 00 6C 00 69"
    "00 73 00 68 00 00 E3 13 00 04 04 34 00 30 00 39 00 36 00 04 34 00 30 00 39 00 36 00 AB 5C 00 47"
    "16 00 00 01 00 27 00 43 00 68 00 61 00 6E 00 67 00 65 00 64 00 20 00 6C 00 61 00 6E 00 67 00 75"
    "00 61 00 67 00 65 00 20 00 73 00 65 00 74 00 74 00 69 00 6E 00 67 00 20 00 74 00 6F 00 20 00 75"
    "00 73 00 5F 00 65 00 6E 00 67 00 6C 00 69 00 73 00 68 00 2E 00 00 00 00 00 00 00 AD 36 00 01 72"
    "09 00 02 16 4D 00 69 00 63 00 72 00 6F 00 73 00 6F 00 66 00 74 00 20 00 53 00 51 00 4C 00 20 00"
    "53 00 65 00 72 00 76 00 65 00 72 00 00 00 00 00 00 00 00 00 FD 00 00 00 00 00 00 00 00 00 00 00"
    "00");

const QByteArray SqlBatchResponseExample = Hex(
    "04 01 00 33 00 00 01 00 81 01 00 00 00 00 00 20 00 A7 03 00 09 04 D0 00 34 03 62 00 61 00 72 00"
    "D1 03 00 66 6F 6F FD 10 00 C1 00 01 00 00 00 00 00 00 00");

const QByteArray RpcResponseExample = Hex(
    "04 01 00 27 00 00 01 00 FF 11 00 C1 00 01 00 00 00 00 00 00 00 79 00 00 00 00 FE 00 00 E0 00 00"
    "00 00 00 00 00 00 00");

constexpr std::uint64_t ExampleDescriptor = 0x0100000000000000ull;

QByteArray PayloadOf(const QByteArray& packet)
{
    return packet.mid(Packet::HeaderSize);
}

}

TEST(ProtocolExamples, pre_login_request_matches_the_example)
{
    PreLogin offer;
    offer.Version = Hex("09 00 00 00 00 00");
    offer.Encryption = PreLogin::EncryptOn;
    offer.ThreadId = 0x0DB8;
    offer.Mars = 1;
    EXPECT_EQ(Packet::Frame(Packet::PreLogin, offer.Encode(), 4096).toHex(' '), PreLoginExample.toHex(' '));
}

TEST(ProtocolExamples, pre_login_answer_decodes_its_options)
{
    const PreLogin decoded = PreLogin::Decode(PayloadOf(PreLoginExample));
    EXPECT_EQ(decoded.Version, Hex("09 00 00 00 00 00"));
    EXPECT_EQ(decoded.Encryption, PreLogin::EncryptOn);
    EXPECT_EQ(decoded.Instance, QByteArray());
    EXPECT_EQ(decoded.Mars, std::optional<std::uint8_t>(1));
}

TEST(ProtocolExamples, login7_matches_the_example)
{
    Login7 login;
    login.TdsVersion = 0x72090002;
    login.PacketSize = 4096;
    login.ClientProgramVersion = 0x07000000;
    login.ClientPid = 0x100;
    login.OptionFlags1 = 0xE0;
    login.OptionFlags2 = 0x03;
    login.ClientLcid = 0x409;
    login.HostName = QStringLiteral("skostov1");
    login.UserName = QStringLiteral("sa");
    login.AppName = QStringLiteral("OSQL-32");
    login.ClientInterfaceName = QStringLiteral("ODBC");
    login.ClientId = Hex("00 50 8B E2 B7 8F");
    EXPECT_EQ(Packet::Frame(Packet::Login7, login.Encode(), 4096).toHex(' '), Login7Example.toHex(' '));
}

TEST(ProtocolExamples, login7_scrambles_the_password_and_points_at_it)
{
    Login7 login;
    login.UserName = QStringLiteral("sa");
    login.Password = SecretText(QStringLiteral("ab"));
    const QByteArray bytes = login.Encode();
    const int offset = std::uint8_t(bytes[44]) | (std::uint8_t(bytes[45]) << 8);
    const int characters = std::uint8_t(bytes[46]) | (std::uint8_t(bytes[47]) << 8);
    ASSERT_EQ(characters, 2);
    // 'a' = 0x61: nibbles swapped 0x16, XOR 0xA5 = 0xB3; 0x00 -> 0xA5. 'b' = 0x62 -> 0x26 ^ 0xA5 = 0x83.
    EXPECT_EQ(bytes.mid(offset, 4).toHex(' '), QByteArray("b3 a5 83 a5"));
    EXPECT_FALSE(bytes.contains(QByteArray("a\0b\0", 4)));
    // TDS 7.4, unlimited text through the ODBC flag, a missing database is fatal.
    EXPECT_EQ(bytes.mid(4, 4).toHex(' '), QByteArray("04 00 00 74"));
    EXPECT_EQ(std::uint8_t(bytes[24]) & 0x40, 0x40);
    EXPECT_EQ(std::uint8_t(bytes[25]) & 0x02, 0x02);
}

TEST(ProtocolExamples, sql_batch_matches_the_example)
{
    const QString sql = QStringLiteral("\nselect 'foo' as 'bar'\n        ");
    // The example's descriptor bytes end in 01 and its request count is 0.
    EXPECT_EQ(Packet::Frame(Packet::SqlBatch, Requests::SqlBatch(sql, ExampleDescriptor, 0), 4096).toHex(' '), SqlBatchExample.toHex(' '));
}

TEST(ProtocolExamples, rpc_request_matches_the_example)
{
    const QList<Requests::RpcParameter> parameters{{QString(), 0x02, Hex("26 02 00")}};
    EXPECT_EQ(Packet::Frame(Packet::Rpc, Requests::Rpc(QStringLiteral("foo3"), 0, parameters, ExampleDescriptor, 0), 4096).toHex(' '),
              RpcExample.toHex(' '));
}

TEST(ProtocolExamples, attention_matches_the_example)
{
    EXPECT_EQ(Packet::Frame(Packet::Attention, QByteArray(), 4096).toHex(' '), QByteArray("06 01 00 08 00 00 01 00"));
}

TEST(ProtocolExamples, login_response_decodes_to_its_tokens)
{
    ReplyStream stream(Chunked(PayloadOf(LoginResponseExample), 7));
    TokenReader tokens(stream);
    ASSERT_EQ(tokens.Next(), TokenKind::EnvChange);
    EXPECT_EQ(tokens.EnvChange().Type, EnvChangeInfo::Database);
    EXPECT_EQ(tokens.EnvChange().NewText, QStringLiteral("master"));
    ASSERT_EQ(tokens.Next(), TokenKind::Info);
    EXPECT_EQ(tokens.Message().Number, 5701);
    EXPECT_EQ(tokens.Message().Message, QStringLiteral("Changed database context to 'master'."));
    ASSERT_EQ(tokens.Next(), TokenKind::EnvChange);
    EXPECT_EQ(tokens.EnvChange().Type, EnvChangeInfo::SqlCollation);
    EXPECT_EQ(tokens.EnvChange().NewBytes, Hex("09 04 D0 00 34"));
    ASSERT_EQ(tokens.Next(), TokenKind::EnvChange);
    EXPECT_EQ(tokens.EnvChange().NewText, QStringLiteral("us_english"));
    ASSERT_EQ(tokens.Next(), TokenKind::EnvChange);
    EXPECT_EQ(tokens.EnvChange().Type, EnvChangeInfo::PacketSize);
    EXPECT_EQ(tokens.EnvChange().NewText, QStringLiteral("4096"));
    ASSERT_EQ(tokens.Next(), TokenKind::Info);
    EXPECT_EQ(tokens.Message().Number, 5703);
    ASSERT_EQ(tokens.Next(), TokenKind::LoginAck);
    EXPECT_EQ(tokens.LoginAck().TdsVersion, 0x72090002u);
    EXPECT_EQ(tokens.LoginAck().ProgramName, QStringLiteral("Microsoft SQL Server"));
    ASSERT_EQ(tokens.Next(), TokenKind::Done);
    EXPECT_EQ(tokens.Done().Status, 0);
    EXPECT_EQ(tokens.Next(), TokenKind::End);
}

TEST(ProtocolExamples, sql_batch_response_reads_as_one_row)
{
    CannedHost host(PayloadOf(SqlBatchResponseExample), 5);
    TdsDataReader reader(host, Deadline{}, {});
    reader.Start();
    ASSERT_EQ(reader.FieldCount(), 1);
    EXPECT_EQ(reader.ColumnName(0), QStringLiteral("bar"));
    EXPECT_EQ(reader.ColumnTypeName(0), QStringLiteral("varchar"));
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetString(0), QStringLiteral("foo"));
    EXPECT_FALSE(reader.Read());
    EXPECT_FALSE(reader.NextResult());
    reader.Close();
    EXPECT_EQ(host.Cancels, 0);
}

TEST(ProtocolExamples, rpc_response_has_no_result_set)
{
    CannedHost host(PayloadOf(RpcResponseExample));
    TdsDataReader reader(host, Deadline{}, {});
    reader.Start();
    EXPECT_EQ(reader.FieldCount(), 0);
    EXPECT_FALSE(reader.Read());
    EXPECT_FALSE(reader.NextResult());
}
