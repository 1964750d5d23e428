#include "TdsTestServerFixture.h"

#include "support/tds/CatalogAnswers.h"

#include "foundation/JsonError.h"

#include <atomic>
#include <thread>

using namespace Quillfen::Testing::Tds;
using namespace std::chrono_literals;

namespace {

TEST_F(TdsTestServerTest, reassembles_nvarchar_max_values_cut_into_odd_chunks)
{
    const QString text = QString::fromUtf8("d\xC3\xA9j\xC3\xA0 vu \xF0\x9F\x98\x80 ").repeated(700);
    ResultSet set;
    ColumnSpec code;
    code.Name = QStringLiteral("Code");
    code.Type = SqlType::NVarCharMax;
    set.Columns = {code};
    set.Rows = {{text}, {Null()}, {QString()}};
    CannedReply canned;
    canned.ResultSets = {set};
    server.AddReply(QStringLiteral("SELECT Code FROM dbo.Big"), canned);
    for (int chunk : {0, 1, 3, 7, 4095, 100000}) {
        SCOPED_TRACE(chunk);
        server.SetPlpChunkSize(chunk);
        auto client = LoggedIn(512);
        DecodedReply reply = client->Batch(QStringLiteral("SELECT  Code\r\nFROM dbo.Big"));
        ASSERT_EQ(reply.Sets.size(), 1);
        ASSERT_EQ(reply.Sets[0].Rows.size(), 3);
        EXPECT_EQ(reply.Sets[0].Rows[0][0], text);
        EXPECT_EQ(reply.Sets[0].Rows[1][0], std::nullopt);
        EXPECT_EQ(reply.Sets[0].Rows[2][0], QString());
    }
}

TEST_F(TdsTestServerTest, sends_an_error_at_the_chosen_point_of_a_result_set)
{
    for (std::int64_t after : {0, 2, 5}) {
        SCOPED_TRACE(after);
        server.ClearReplies();
        CannedReply canned = Numbers(5);
        canned.ResultSets[0].Error = ErrorAfterRows{after, {50001, 1, 16, QStringLiteral("Broken on purpose.")}, true};
        server.AddReply(QStringLiteral("SELECT N FROM dbo.Numbers"), canned);
        auto client = LoggedIn();
        DecodedReply reply = client->Batch(QStringLiteral("SELECT N FROM dbo.Numbers"));
        ASSERT_EQ(reply.Sets.size(), 1);
        EXPECT_EQ(reply.Sets[0].Rows.size(), after);
        EXPECT_EQ(reply.ErrorNumbers(), QList<int>{50001});
        ASSERT_FALSE(reply.Dones.isEmpty());
        EXPECT_TRUE(reply.Dones.last().Status & 0x02);
        EXPECT_FALSE(reply.Dones.last().Status & 0x01);
    }
}

TEST_F(TdsTestServerTest, records_rpc_parameters_of_sp_executesql)
{
    auto client = LoggedIn();
    QByteArray rpc;
    auto u16 = [&](std::uint16_t v) { rpc.append(char(v & 0xFF)); rpc.append(char(v >> 8)); };
    auto nvarchar = [&](const QString& name, const QString& value) {
        rpc.append(char(name.size()));
        rpc.append(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
        rpc.append('\0');
        rpc.append(char(0xE7));
        u16(8000);
        rpc.append(QByteArray::fromHex("0904d00034"));
        u16(std::uint16_t(value.size() * 2));
        rpc.append(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
    };
    u16(0xFFFF);
    u16(10);
    u16(0);
    nvarchar(QString(), QStringLiteral("SELECT N FROM dbo.Numbers WHERE N = @n AND @s = @s"));
    nvarchar(QString(), QStringLiteral("@n int, @s nvarchar(20)"));
    rpc.append(char(2));
    rpc.append("@\0n\0", 4);
    rpc.append('\0');
    rpc.append(QByteArray::fromHex("260404d2feffff"));  // INTN 4 bytes, -302
    nvarchar(QStringLiteral("@s"), QStringLiteral("Grüße"));
    server.AddReply([](const ReceivedRequest& r) { return r.Kind == RequestKind::Rpc; }, Numbers(1));

    DecodedReply reply = client->Rpc(rpc);
    ASSERT_EQ(reply.Sets.size(), 1);
    ASSERT_FALSE(reply.Dones.isEmpty());
    EXPECT_EQ(reply.Dones.last().Token, 0xFE);

    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].ProcName, QStringLiteral("sp_executesql"));
    EXPECT_EQ(received[0].Text, QStringLiteral("SELECT N FROM dbo.Numbers WHERE N = @n AND @s = @s"));
    EXPECT_EQ(received[0].Login, QStringLiteral("tester"));
    EXPECT_EQ(received[0].Database, QStringLiteral("Sales"));
    ASSERT_EQ(received[0].Parameters.size(), 4);
    EXPECT_EQ(received[0].Parameters[2], (ReceivedParameter{u"@n"_qs, u"int"_qs, u"-302"_qs, false}));
    EXPECT_EQ(received[0].Parameters[3], (ReceivedParameter{u"@s"_qs, u"nvarchar"_qs, u"Grüße"_qs, false}));
}

TEST_F(TdsTestServerTest, decodes_rpc_parameters_of_every_common_type)
{
    struct Case {
        const char* Wire;  // TYPE_INFO and value, hex
        QString Type;
        std::optional<QString> Value;
    };
    const Case cases[] = {
        {"260404d2feffff", "int", u"-302"_qs},
        {"260800", "bigint", std::nullopt},
        {"26010100", "tinyint", u"0"_qs},
        {"68010101", "bit", u"1"_qs},
        {"6d0808000000000000d03f", "float", u"0.25"_qs},
        {"241010ff19966f868b11d0b42d00c04fc964ff", "uniqueidentifier", u"6f9619ff-8b86-d011-b42d-00c04fc964ff"_qs},
        {"6f080868b1000071987500", "datetime", u"2024-05-06T07:08:09.123"_qs},
        {"2a030723fc8701c3460b", "datetime2", u"2024-05-06T07:08:09.123"_qs},
        {"2803c3460b", "date", u"2024-05-06"_qs},
        {"6a050a0205003ae20100", "decimal", u"-1234.50"_qs},
        {"e7401f0904d00034ffff", "nvarchar", std::nullopt},
        {"a7401f0904d00034030061627a", "varchar", u"abz"_qs},
        {"e7ffff0904d000340600000000000000040000006100620002000000630000000000", "nvarchar", u"abc"_qs},
    };
    auto client = LoggedIn();
    server.AddReply([](const ReceivedRequest& r) { return r.Kind == RequestKind::Rpc; }, Numbers(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Wire);
        server.ClearReceived();
        QByteArray rpc = QByteArray::fromHex("ffff0a000000");  // sp_executesql, no options
        rpc.append(QByteArray::fromHex("0000e7401f0904d00034") + QByteArray::fromHex("0800") + QByteArray("S\0E\0L\0 \0", 8));
        rpc.append(QByteArray::fromHex("024000700000"));  // "@p", by value
        rpc.append(QByteArray::fromHex(c.Wire));
        DecodedReply reply = client->Rpc(rpc);
        EXPECT_TRUE(reply.ErrorNumbers().isEmpty());
        const auto received = server.Received();
        ASSERT_EQ(received.size(), 1);
        ASSERT_EQ(received[0].Parameters.size(), 2);
        EXPECT_EQ(received[0].Parameters[1], (ReceivedParameter{u"@p"_qs, c.Type, c.Value, false}));
    }
}

TEST_F(TdsTestServerTest, answers_an_unknown_batch_with_a_server_error_and_a_set_batch_with_done)
{
    auto client = LoggedIn();
    DecodedReply unknown = client->Batch(QStringLiteral("SELECT * FROM dbo.NothingKnown"));
    EXPECT_EQ(unknown.ErrorNumbers(), QList<int>{50000});
    DecodedReply sets = client->Batch(QStringLiteral("SET TEXTSIZE 2147483647;\nSET QUOTED_IDENTIFIER ON"));
    EXPECT_TRUE(sets.ErrorNumbers().isEmpty());
    ASSERT_EQ(sets.Dones.size(), 1);
    EXPECT_EQ(sets.Dones[0].Status, 0);
}

TEST_F(TdsTestServerTest, serves_several_connections_at_once)
{
    std::vector<std::thread> threads;
    std::atomic<int> complete{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            RawTdsClient client(server.Port());
            client.Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"));
            DecodedReply reply = client.Batch(SearchCatalogBatch());
            if (reply.Sets.size() == 3 && reply.Sets[0].Rows.size() == 7) ++complete;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(complete.load(), 6);
    EXPECT_EQ(server.ConnectionCount(), 6);
}

}
