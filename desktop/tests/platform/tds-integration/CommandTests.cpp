#include "ServerFixture.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "platform/tds/NullValueError.h"
#include "support/QtPrinters.h"

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

constexpr std::chrono::seconds Timeout{20};

Server::ResultSet NumbersAndNames(int rows)
{
    Server::ResultSet set;
    set.Columns = {{QStringLiteral("id"), Server::SqlType::Int}, {QStringLiteral("name"), Server::SqlType::NVarChar}};
    for (int i = 0; i < rows; ++i)
        set.Rows.append({std::int64_t(i), QStringLiteral("row %1").arg(i)});
    return set;
}

class Commands : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        connection_ = Open(Settings());
    }
    Connection& Db() { return *connection_; }

    // Checks that the connection still runs a command after whatever came before.
    void ExpectStillWorks()
    {
        TestServer().SetFault({});
        TestServer().AddReply(QStringLiteral("SELECT 'again'"), Server::CannedReply{{NumbersAndNames(1)}});
        auto reader = Db().ExecuteBatch(QStringLiteral("SELECT 'again'"), Timeout, {});
        ASSERT_TRUE(reader->Read());
        EXPECT_EQ(reader->GetString(1), QStringLiteral("row 0"));
    }

    std::unique_ptr<Connection> connection_;
};

}

TEST_F(Commands, reads_several_result_sets_row_by_row)
{
    Server::CannedReply reply;
    reply.ResultSets = {NumbersAndNames(3), NumbersAndNames(0), NumbersAndNames(2)};
    TestServer().AddReply(QStringLiteral("SELECT several"), reply);
    auto reader = Db().ExecuteBatch(QStringLiteral("SELECT several"), Timeout, {});
    QList<int> counts;
    do {
        int rows = 0;
        while (reader->Read()) {
            // Any order, any number of times.
            EXPECT_EQ(reader->GetString(1), QStringLiteral("row %1").arg(rows));
            EXPECT_EQ(reader->GetInt32(0), rows);
            EXPECT_EQ(reader->GetString(1), QStringLiteral("row %1").arg(rows));
            ++rows;
        }
        counts.append(rows);
    } while (reader->NextResult());
    EXPECT_EQ(counts, (QList<int>{3, 0, 2}));
    EXPECT_THROW(reader->GetString(0), InvalidOperationError);
}

TEST_F(Commands, sends_sp_executesql_with_nvarchar_parameters)
{
    TestServer().AddReply(QStringLiteral("SELECT @a, @b"), Server::CannedReply{{NumbersAndNames(1)}});
    const QString longText(5000, u'x');
    auto reader = Db().ExecuteRpc(QStringLiteral("SELECT @a, @b"),
                                  {{QStringLiteral("@a"), QStringLiteral("dbo.Orders")},
                                   {QStringLiteral("@b"), std::nullopt},
                                   {QStringLiteral("@c"), longText}},
                                  Timeout, {});
    ASSERT_TRUE(reader->Read());
    reader->Close();
    const auto received = TestServer().Received();
    ASSERT_EQ(received.size(), 1);
    const Server::ReceivedRequest& request = received[0];
    EXPECT_EQ(request.ProcName, QStringLiteral("sp_executesql"));
    EXPECT_EQ(request.Text, QStringLiteral("SELECT @a, @b"));
    ASSERT_EQ(request.Parameters.size(), 5);
    EXPECT_EQ(request.Parameters[1].Value,
              QStringLiteral("@a nvarchar(4000),@b nvarchar(4000),@c nvarchar(max)"));
    EXPECT_EQ(request.Parameters[2].Name, QStringLiteral("@a"));
    EXPECT_EQ(request.Parameters[2].Value, QStringLiteral("dbo.Orders"));
    EXPECT_EQ(request.Parameters[3].Value, std::nullopt);
    EXPECT_EQ(request.Parameters[4].Value, longText);
}

TEST_F(Commands, refuses_parameter_names_that_would_change_the_declaration)
{
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("@a int, @b"), QStringLiteral("@"),
                                QStringLiteral("@a--")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_ANY_THROW(Db().ExecuteRpc(QStringLiteral("SELECT 1"), {{name, QStringLiteral("v")}}, Timeout, {}));
    }
    EXPECT_TRUE(TestServer().Received().isEmpty());
    ExpectStillWorks();
}

TEST_F(Commands, joins_long_text_split_in_odd_chunks)
{
    TestServer().SetPlpChunkSize(7);
    Server::ResultSet set;
    set.Columns = {{QStringLiteral("code"), Server::SqlType::NVarCharMax}};
    QString code;
    for (int i = 0; i < 3000; ++i)
        code += QStringLiteral("line %1 \u00e9\u4e2d\n").arg(i);
    set.Rows = {{code}, {QString()}, {Server::Null()}};
    TestServer().AddReply(QStringLiteral("SELECT code"), Server::CannedReply{{set}});
    auto reader = Db().ExecuteBatch(QStringLiteral("SELECT code"), Timeout, {});
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetString(0), code);
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetString(0), QString());
    EXPECT_FALSE(reader->IsNull(0));
    ASSERT_TRUE(reader->Read());
    EXPECT_TRUE(reader->IsNull(0));
    EXPECT_EQ(reader->GetStringOrNull(0), std::nullopt);
    EXPECT_THROW(reader->GetString(0), NullValueError);
}

TEST_F(Commands, reads_the_server_types)
{
    Server::ResultSet set;
    set.Columns = {
        {QStringLiteral("i"), Server::SqlType::Int},           {QStringLiteral("b"), Server::SqlType::BigInt},
        {QStringLiteral("s"), Server::SqlType::SmallInt},      {QStringLiteral("t"), Server::SqlType::TinyInt},
        {QStringLiteral("bit"), Server::SqlType::Bit},         {QStringLiteral("v"), Server::SqlType::VarChar},
        {QStringLiteral("dt"), Server::SqlType::DateTime},     {QStringLiteral("dt2"), Server::SqlType::DateTime2},
        {QStringLiteral("d"), Server::SqlType::Decimal},       {QStringLiteral("f"), Server::SqlType::Float},
        {QStringLiteral("g"), Server::SqlType::UniqueIdentifier},
    };
    set.Columns[7].Scale = 7;
    set.Columns[8].Precision = 10;
    set.Columns[8].Scale = 2;
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 30, 500));
    const QUuid guid = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    set.Rows = {{std::int64_t(-7), std::int64_t(1) << 40, std::int64_t(-300), std::int64_t(250), true,
                 QStringLiteral("caf\u00e9"), when, when, Server::DecimalText{QStringLiteral("-12.50")}, 2.5, guid}};
    TestServer().AddReply(QStringLiteral("SELECT types"), Server::CannedReply{{set}});
    auto reader = Db().ExecuteBatch(QStringLiteral("SELECT types"), Timeout, {});
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), -7);
    EXPECT_EQ(reader->GetInt64(1), std::int64_t(1) << 40);
    EXPECT_THROW(reader->GetInt32(1), InvalidOperationError);
    EXPECT_EQ(reader->GetInt16(2), -300);
    EXPECT_EQ(reader->GetByte(3), 250);
    EXPECT_TRUE(reader->GetBoolean(4));
    EXPECT_EQ(reader->GetString(5), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(reader->GetDateTime(6).time().msec(), 500);
    EXPECT_EQ(reader->GetDateTime(6).date(), when.date());
    EXPECT_EQ(reader->GetDateTime(7).time(), when.time());
    EXPECT_EQ(reader->GetDecimalText(8), QStringLiteral("-12.50"));
    EXPECT_DOUBLE_EQ(reader->GetDouble(9), 2.5);
    EXPECT_EQ(reader->GetGuid(10), guid);
    EXPECT_EQ(reader->ColumnTypeName(0), QStringLiteral("int"));
    EXPECT_THROW(reader->GetString(0), InvalidOperationError);
}

TEST_F(Commands, raises_every_server_error_of_the_reply_and_stays_usable)
{
    Server::CannedReply reply;
    reply.Messages = {{208, 1, 16, QStringLiteral("Invalid object name 'x'.")},
                      {8180, 1, 16, QStringLiteral("Statement(s) could not be prepared.")}};
    TestServer().AddReply(QStringLiteral("SELECT broken"), reply);
    try {
        Db().ExecuteBatch(QStringLiteral("SELECT broken"), Timeout, {});
        FAIL() << "no error";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), 208);
        EXPECT_EQ(error.Messages().size(), 2);
        EXPECT_TRUE(error.ConnectionUsable());
    }
    EXPECT_TRUE(Db().IsUsable());
    ExpectStillWorks();
}

TEST_F(Commands, an_error_after_rows_arrives_where_it_is_sent)
{
    Server::ResultSet set = NumbersAndNames(5);
    set.Error = Server::ErrorAfterRows{2, {8134, 1, 16, QStringLiteral("Divide by zero error encountered.")}, true};
    TestServer().AddReply(QStringLiteral("SELECT 1/0"), Server::CannedReply{{set}});
    auto reader = Db().ExecuteBatch(QStringLiteral("SELECT 1/0"), Timeout, {});
    EXPECT_TRUE(reader->Read());
    EXPECT_TRUE(reader->Read());
    EXPECT_THROW(reader->Read(), SqlServerError);
    reader.reset();
    ExpectStillWorks();
}

TEST_F(Commands, a_command_time_out_cancels_with_minus_two_and_keeps_the_connection)
{
    Server::FaultPlan stall;
    stall.Kind = Server::FaultKind::Stall;
    stall.StallFor = std::chrono::seconds(20);
    TestServer().SetFault(stall);
    try {
        Db().ExecuteBatch(QStringLiteral("WAITFOR DELAY '01:00'"), std::chrono::seconds(1), {});
        FAIL() << "no time-out";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), SqlServerError::TimeoutNumber);
        EXPECT_TRUE(error.ConnectionUsable());
    }
    ExpectStillWorks();
    EXPECT_EQ(TestServer().AttentionCount(), 1);
}

TEST_F(Commands, a_stop_during_a_slow_reply_releases_the_caller_and_keeps_the_connection)
{
    Server::FaultPlan stall;
    stall.Kind = Server::FaultKind::Stall;
    stall.AfterRows = 2;
    stall.StallFor = std::chrono::seconds(20);
    TestServer().AddReply(QStringLiteral("SELECT slow"), Server::CannedReply{{NumbersAndNames(10)}, {}, {}, stall});
    std::stop_source stop;
    auto reader = Db().ExecuteBatch(QStringLiteral("SELECT slow"), Timeout, stop.get_token());
    EXPECT_TRUE(reader->Read());
    EXPECT_TRUE(reader->Read());
    std::thread stopper([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(reader->Read(), OperationCanceled);
    stopper.join();
    // A hang guard: the stall itself lasts 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    reader.reset();
    ExpectStillWorks();
}

TEST_F(Commands, a_stopped_token_before_the_command_sends_nothing)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Db().ExecuteBatch(QStringLiteral("SELECT 1"), Timeout, stop.get_token()), OperationCanceled);
    EXPECT_TRUE(TestServer().Received().isEmpty());
    ExpectStillWorks();
}

TEST_F(Commands, closing_a_reader_early_leaves_the_connection_ready)
{
    Server::ResultSet set = NumbersAndNames(0);
    set.Source = [](std::int64_t index, Server::SqlRow& row) {
        if (index >= 100000)
            return false;
        row = {index, QStringLiteral("streamed")};
        return true;
    };
    TestServer().AddReply(QStringLiteral("SELECT many"), Server::CannedReply{{set}});
    auto reader = Db().ExecuteBatch(QStringLiteral("SELECT many"), Timeout, {});
    ASSERT_TRUE(reader->Read());
    reader->Close();
    ExpectStillWorks();
}

TEST_F(Commands, broken_replies_close_the_connection_with_a_clear_error)
{
    struct Case {
        const char* Name;
        Server::FaultKind Kind;
    };
    const Case cases[] = {
        {"dropped", Server::FaultKind::DropConnection},
        {"unknown token", Server::FaultKind::MalformedToken},
        {"truncated token", Server::FaultKind::TruncatedToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto connection = Open(Settings());
        Server::FaultPlan fault;
        fault.Kind = c.Kind;
        fault.AfterRows = 1;
        TestServer().ClearReplies();
        TestServer().AddReply(QStringLiteral("SELECT broken stream"), Server::CannedReply{{NumbersAndNames(5)}, {}, {}, fault});
        try {
            // The unknown-token fault leaves the server silent afterwards: the
            // protocol error must come before any time-out.
            auto reader = connection->ExecuteBatch(QStringLiteral("SELECT broken stream"), std::chrono::seconds(15), {});
            while (reader->Read()) {
            }
            FAIL() << "no error";
        } catch (const SqlServerError& error) {
            EXPECT_FALSE(error.ConnectionUsable());
            EXPECT_NE(error.Number(), SqlServerError::TimeoutNumber);
        }
        EXPECT_FALSE(connection->IsUsable());
        EXPECT_ANY_THROW(connection->ExecuteBatch(QStringLiteral("SELECT 1"), Timeout, {}));
    }
}

TEST_F(Commands, a_dropped_server_makes_the_connection_unusable)
{
    TestServer().DropAllConnections();
    EXPECT_THROW(
        {
            auto reader = Db().ExecuteBatch(QStringLiteral("SELECT 1"), Timeout, {});
            while (reader->Read()) {
            }
        },
        SqlServerError);
    EXPECT_FALSE(Db().IsUsable());
}

TEST_F(Commands, a_server_that_ignores_attention_costs_the_connection_not_the_caller)
{
    TestServer().SetAnswerAttention(false);
    Server::FaultPlan stall;
    stall.Kind = Server::FaultKind::Stall;
    stall.StallFor = std::chrono::seconds(30);
    TestServer().AddReply(QStringLiteral("SELECT stuck"), Server::CannedReply{{NumbersAndNames(1)}, {}, {}, stall});
    const auto started = std::chrono::steady_clock::now();
    try {
        Db().ExecuteBatch(QStringLiteral("SELECT stuck"), std::chrono::seconds(1), {});
        FAIL() << "no time-out";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), SqlServerError::TimeoutNumber);
    }
    // The next command waits a bounded time for the acknowledgement, then gives up
    // the connection with a clear error.
    try {
        Db().ExecuteBatch(QStringLiteral("SELECT 1"), Timeout, {});
        FAIL() << "ran on a connection whose last command was never confirmed cancelled";
    } catch (const SqlServerError& error) {
        EXPECT_FALSE(error.ConnectionUsable());
    }
    EXPECT_FALSE(Db().IsUsable());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));  // a hang guard
}
