// A stop must release a blocked caller within milliseconds, whatever the server
// does; a loopback listener that accepts and never speaks plays the stalled server.
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "platform/tds/Connection.h"
#include "platform/tds/HostLookup.h"
#include "platform/tds/Socket.h"
#include "platform/tds/TdsDataReader.h"

#include "WireBytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

// Listens on a loopback port; the kernel completes connections, nobody answers.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Runs work, stops it after a short while, and gives how long the stop took to
// release it; the exception it raised is checked by the caller's lambda.
template <typename Work>
std::chrono::steady_clock::duration StopAfterAWhile(Work work)
{
    std::stop_source stop;
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stoppedAt = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    work(stop.get_token());
    const auto released = std::chrono::steady_clock::now();
    stopper.join();
    return released - stoppedAt;
}

// Hands out a reply whose packets are always ready, as a server that sends faster
// than the rows are read, and counts the packets taken.
class EagerHost : public CannedHost {
public:
    using CannedHost::CannedHost;
    bool ReadReplyPacket(std::vector<std::uint8_t>& out, Deadline deadline, const std::stop_token& stop) override
    {
        ++Packets;
        return CannedHost::ReadReplyPacket(out, deadline, stop);
    }
    int Packets = 0;
};

// One int column and many rows, ending the message.
QByteArray ManyRows(int rows)
{
    Bytes reply;
    reply.U8(0x81).U16(1).U32(0).U16(0x09).U8(0x38).BVarChar(QStringLiteral("n"));
    for (int i = 0; i < rows; ++i)
        reply.U8(0xD1).U32(std::uint32_t(i));
    reply.U8(0xFD).U16(0x10).U16(0xC1).U64(std::uint64_t(rows));
    return reply;
}

}

TEST(Stops, a_stop_ends_a_reply_that_keeps_arriving)
{
    const struct {
        const char* Name;
        std::function<void(DataReader&)> Step;
    } cases[] = {
        {"reading rows", [](DataReader& reader) {
             // Bounded by the reply's rows.
             while (reader.Read()) {
             }
         }},
        {"moving to the next result", [](DataReader& reader) { reader.NextResult(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EagerHost host(ManyRows(10'000), 512);
        std::stop_source stop;
        TdsDataReader reader(host, Deadline{}, stop.get_token());
        reader.Start();
        ASSERT_TRUE(reader.Read());
        const int packetsBeforeStop = host.Packets;
        stop.request_stop();
        EXPECT_THROW(c.Step(reader), OperationCanceled);
        EXPECT_EQ(host.Packets, packetsBeforeStop) << "packets were read after the stop";
        EXPECT_EQ(host.Cancels, 1);
    }
}

TEST(Stops, a_stop_during_a_slow_read_releases_the_reader)
{
    SilentListener listener;
    const auto addresses = LookUpHost(QStringLiteral("127.0.0.1"), listener.Port(), Deadline{}, {});
    Socket socket;
    socket.Connect(reinterpret_cast<const sockaddr*>(&addresses[0].Address), addresses[0].Length, Deadline{}, {});
    const auto waited = StopAfterAWhile([&](std::stop_token stop) {
        std::uint8_t buffer[16];
        EXPECT_THROW(socket.ReadSome(buffer, sizeof buffer, Deadline{}, stop), OperationCanceled);
    });
    // A hang guard, not a speed check.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(Stops, a_stop_during_the_open_raises_operation_canceled_not_a_server_error)
{
    SilentListener listener;
    ConnectionSettings settings;
    settings.Server = QStringLiteral("127.0.0.1,%1").arg(listener.Port());
    settings.UserName = QStringLiteral("sa");
    settings.Password = SecretText(QStringLiteral("x"));
    const auto waited = StopAfterAWhile([&](std::stop_token stop) {
        EXPECT_THROW(Connection::Open(settings, stop), OperationCanceled);
    });
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(Stops, the_connect_deadline_covers_a_server_that_never_answers)
{
    SilentListener listener;
    ConnectionSettings settings;
    settings.Server = QStringLiteral("127.0.0.1,%1").arg(listener.Port());
    settings.UserName = QStringLiteral("sa");
    settings.Password = SecretText(QStringLiteral("x"));
    settings.ConnectTimeout = std::chrono::milliseconds(300);
    try {
        Connection::Open(settings, {});
        FAIL() << "opened";
    } catch (const SqlServerError& error) {
        EXPECT_EQ(error.Number(), SqlServerError::TimeoutNumber);
        EXPECT_FALSE(error.ConnectionUsable());
    }
}

TEST(Stops, a_refused_port_is_a_server_error)
{
    int port = 0;
    {
        SilentListener closed;
        port = closed.Port();
    }
    ConnectionSettings settings;
    settings.Server = QStringLiteral("127.0.0.1,%1").arg(port);
    settings.UserName = QStringLiteral("sa");
    settings.ConnectTimeout = std::chrono::seconds(10);
    EXPECT_THROW(Connection::Open(settings, {}), SqlServerError);
}
