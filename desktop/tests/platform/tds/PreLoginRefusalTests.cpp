// The pre-login answer decides whether the login may be sent at all. A scripted
// loopback peer answers in the clear, as a server may before TLS starts.
#include "WireBytes.h"

#include "foundation/SqlServerError.h"
#include "platform/tds/Connection.h"
#include "platform/tds/Packet.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

// Accepts one connection, reads the client's pre-login, sends answer, then keeps
// every further byte the client sends until it hangs up (bounded by a few seconds).
class ScriptedPeer {
public:
    explicit ScriptedPeer(QByteArray answer) : answer_(std::move(answer))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this]() { Run(); });
    }
    ~ScriptedPeer()
    {
        thread_.join();
        ::close(listener_);
    }
    int Port() const { return port_; }
    // Everything after the pre-login; only valid once the client is done.
    QByteArray Later()
    {
        thread_.join();
        thread_ = std::thread([]() {});
        return later_;
    }

private:
    void Run()
    {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        char buffer[4096];
        // The pre-login is one small packet.
        if (::poll(&(p = pollfd{fd, POLLIN, 0}), 1, 5000) > 0)
            ::recv(fd, buffer, sizeof buffer, 0);
        ::send(fd, answer_.constData(), size_t(answer_.size()), MSG_NOSIGNAL);
        for (int i = 0; i < 100 && ::poll(&(p = pollfd{fd, POLLIN, 0}), 1, 50) >= 0; ++i) {
            if (p.revents == 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            later_.append(buffer, n);
        }
        ::close(fd);
    }

    QByteArray answer_;
    int listener_ = -1;
    int port_ = 0;
    QByteArray later_;
    std::thread thread_;
};

QByteArray PreLoginAnswer(std::uint8_t encryption)
{
    // VERSION and ENCRYPTION, as a tabular-result packet.
    const QByteArray payload = Bytes().U8(0).U8(0).U8(11).U8(0).U8(6).U8(1).U8(0).U8(17).U8(0).U8(1).U8(0xFF)
                                   .Raw(Hex("10 00 00 00 00 00")).U8(encryption);
    return Packet::Frame(Packet::TabularResult, payload, 4096);
}

}

TEST(PreLoginRefusals, never_send_a_login_without_full_encryption)
{
    struct Case {
        const char* Name;
        QByteArray Answer;
        QString Says;
    };
    const Case cases[] = {
        {"encryption off", PreLoginAnswer(0x00), QStringLiteral("whole connection to be encrypted")},
        {"encryption not supported", PreLoginAnswer(0x02), QStringLiteral("does not support encryption")},
        {"a login answer instead", Packet::Frame(Packet::SqlBatch, Hex("00"), 4096), QStringLiteral("malformed")},
        {"garbage", Hex("04 01 00 09 00 00 01 00 42"), QStringLiteral("malformed")},
        {"a packet shorter than its header", Hex("04 01 00 03 00 00 01 00"), QStringLiteral("malformed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedPeer peer(c.Answer);
        ConnectionSettings settings;
        settings.Server = QStringLiteral("127.0.0.1,%1").arg(peer.Port());
        settings.UserName = QStringLiteral("sa");
        settings.Password = SecretText(QStringLiteral("Secret-Pa55"));
        settings.ConnectTimeout = std::chrono::seconds(10);
        try {
            Connection::Open(settings, {});
            ADD_FAILURE() << "opened";
        } catch (const SqlServerError& error) {
            EXPECT_TRUE(error.Message().contains(c.Says)) << error.Message().toStdString();
            EXPECT_FALSE(error.ConnectionUsable());
        }
        const QByteArray later = peer.Later();
        EXPECT_TRUE(later.isEmpty()) << "the client sent " << later.size() << " more bytes";
    }
}
