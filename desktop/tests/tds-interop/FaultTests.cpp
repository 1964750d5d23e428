#include "TdsTestServerFixture.h"

#include "support/tds/CatalogAnswers.h"

#include "foundation/JsonError.h"

#include <atomic>
#include <thread>

using namespace Quillfen::Testing::Tds;
using namespace std::chrono_literals;

namespace {

TEST_F(TdsTestServerTest, acts_out_reply_faults)
{
    struct Case {
        const char* Name;
        FaultPlan Fault;
        bool SendAttention;
        int RowsSeen;        // -1: the connection closes before a whole reply
        int Sets;
        bool Malformed;
        bool AttentionAck;
    };
    const Case cases[] = {
        {"stall until attention", {FaultKind::Stall, 0, 10s}, true, 0, 0, false, true},
        {"stall mid-reply until attention", {FaultKind::Stall, 3, 10s}, true, -1, 0, false, true},
        {"stall that times out goes on", {FaultKind::Stall, 2, 100ms}, false, 10, 1, false, false},
        {"drop before the reply", {FaultKind::DropConnection, 0}, false, -1, 0, false, false},
        {"drop after rows", {FaultKind::DropConnection, 4}, false, -1, 0, false, false},
        {"garbage token after rows", {FaultKind::MalformedToken, 2}, false, 2, 1, true, false},
        {"cut-short metadata", {FaultKind::TruncatedToken, 0}, false, 0, 0, true, false},
        {"slow streaming", {FaultKind::SlowStreaming, 0, 0ms, 1ms}, false, 10, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        server.ClearReplies();
        CannedReply canned = Numbers(10);
        canned.Fault = c.Fault;
        server.AddReply(QStringLiteral("SELECT N FROM dbo.Numbers"), canned);
        auto client = LoggedIn();
        QByteArray batch;
        for (char b : {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}) batch.append(b);
        const QString text = QStringLiteral("SELECT N FROM dbo.Numbers");
        batch.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        client->SendMessage(0x01, batch);
        if (c.SendAttention) {
            ASSERT_TRUE(server.WaitForRequests(1, 5s));
            client->SendPacket(0x06, {});
        }
        if (c.RowsSeen < 0 && !c.AttentionAck) {
            auto message = client->ReadMessage();
            EXPECT_FALSE(message.has_value());
            server.ClearReceived();
            continue;
        }
        // A mid-reply stall sends its first rows in a packet of their own.
        DecodedReply reply = client->Reply();
        if (c.AttentionAck && c.RowsSeen < 0) {
            EXPECT_FALSE(reply.Dones.isEmpty() || reply.Dones.last().Status != 0x20) << "the attention answer ends the message";
        } else {
            ASSERT_EQ(reply.Sets.size(), c.Sets);
            if (!reply.Sets.isEmpty()) {
                EXPECT_EQ(reply.Sets[0].Rows.size(), c.RowsSeen);
            }
            EXPECT_EQ(reply.Malformed, c.Malformed);
        }
        if (c.AttentionAck) {
            ASSERT_FALSE(reply.Dones.isEmpty());
            EXPECT_EQ(reply.Dones.last().Status, 0x20);
        }
        server.ClearReceived();
    }
}

TEST_F(TdsTestServerTest, answers_attention_during_a_long_reply_and_serves_the_next_request)
{
    FixtureCatalog catalog = SampleCatalog();
    FixtureSynthetic block;
    block.Count = 20000;
    block.CodeBytes = 4000;
    catalog.Databases[0].Synthetic.append(block);
    server.SetCatalog(catalog);
    server.SetFault({FaultKind::SlowStreaming, 0, 0ms, 2ms});
    auto client = LoggedIn(512);
    QByteArray batch = QByteArray::fromHex("16000000120000000200000000000000000001000000");
    const QString text = SearchCatalogBatch();
    batch.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    client->SendMessage(0x01, batch);
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    client->SendPacket(0x06, {});
    auto message = client->ReadMessage();
    ASSERT_TRUE(message.has_value());
    // Tokens may be cut anywhere by the attention, so only the end is checked:
    // the last token of the message is DONE with the attention bit.
    ASSERT_GE(message->size(), 13);
    EXPECT_EQ(message->right(13), QByteArray::fromHex("fd2000" "0000" "0000000000000000"));
    EXPECT_EQ(server.AttentionCount(), 1);
    server.SetFault({});
    DecodedReply after = client->Batch(QStringLiteral("SET NOCOUNT ON"));
    EXPECT_TRUE(after.ErrorNumbers().isEmpty());
}

TEST_F(TdsTestServerTest, ignores_attention_when_told_to_and_finishes_the_reply)
{
    server.SetAnswerAttention(false);
    CannedReply canned = Numbers(3);
    canned.Fault = {FaultKind::Stall, 0, 300ms};
    server.AddReply(QStringLiteral("SELECT N FROM dbo.Numbers"), canned);
    auto client = LoggedIn();
    QByteArray batch = QByteArray::fromHex("16000000120000000200000000000000000001000000");
    const QString text = QStringLiteral("SELECT N FROM dbo.Numbers");
    batch.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    client->SendMessage(0x01, batch);
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    client->SendPacket(0x06, {});
    DecodedReply reply = client->Reply();
    ASSERT_EQ(reply.Sets.size(), 1);
    EXPECT_EQ(reply.Sets[0].Rows.size(), 3);
    EXPECT_EQ(reply.Dones.last().Status & 0x20, 0);
}

TEST_F(TdsTestServerTest, drops_every_open_connection_on_request)
{
    auto first = LoggedIn();
    auto second = LoggedIn();
    server.DropAllConnections();
    EXPECT_TRUE(first->ServerClosed());
    EXPECT_TRUE(second->ServerClosed());
    auto third = LoggedIn();
    EXPECT_EQ(third->Batch(QStringLiteral("SET NOCOUNT ON")).Dones.size(), 1);
}

TEST_F(TdsTestServerTest, survives_malformed_client_input)
{
    auto login = RawTdsClient::Login7(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"), 4096);
    QByteArray lyingLogin = login;
    lyingLogin[36] = char(0xF0);  // host name offset far outside the message
    lyingLogin[37] = char(0xFF);
    struct Case { const char* Name; std::function<void(RawTdsClient&)> Send; };
    const Case cases[] = {
        {"packet length below the header", [](RawTdsClient& c) { c.SendRaw(QByteArray::fromHex("1201000400000100")); }},
        {"packet length beyond any packet", [](RawTdsClient& c) { c.SendRaw(QByteArray::fromHex("1201ffff00000100") + QByteArray(100, 'x')); }},
        {"pre-login options that never end", [](RawTdsClient& c) { c.SendPacket(0x12, QByteArray::fromHex("0100050001")); }},
        {"LOGIN7 before PRELOGIN", [&](RawTdsClient& c) { c.SendMessage(0x10, login); }},
        {"LOGIN7 cut short", [&](RawTdsClient& c) { c.Prelogin(); c.SendMessage(0x10, login.left(50)); }},
        {"LOGIN7 with an offset outside it", [&](RawTdsClient& c) { c.Prelogin(); c.SendMessage(0x10, lyingLogin); }},
        {"garbage batch after login", [&](RawTdsClient& c) {
             c.Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"));
             c.SendMessage(0x03, QByteArray::fromHex("16000000ffffff"));
             c.Reply();
         }},
        {"closing mid-packet", [](RawTdsClient& c) { c.SendRaw(QByteArray::fromHex("12010040")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            RawTdsClient bad(server.Port());
            c.Send(bad);
        }
        RawTdsClient good(server.Port());
        EXPECT_TRUE(good.Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales")).LoginAck);
    }
}

TEST_F(TdsTestServerTest, stops_with_connections_open_and_a_stall_in_progress)
{
    server.SetFault({FaultKind::Stall, 0, 60s});
    auto client = LoggedIn();
    QByteArray batch = QByteArray::fromHex("16000000120000000200000000000000000001000000");
    const QString text = QStringLiteral("SELECT 1");
    batch.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    client->SendMessage(0x01, batch);
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    auto started = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "hang guard";
    EXPECT_TRUE(client->ServerClosed());
}

}
