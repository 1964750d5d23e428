#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

namespace Quillfen::Tds::Testing {

// An SVR_RESP datagram carrying text.
inline QByteArray BrowserResponse(const QByteArray& text)
{
    QByteArray out;
    out.append(char(0x05));
    out.append(char(text.size() & 0xFF));
    out.append(char(text.size() >> 8));
    out.append(text);
    return out;
}

// A SQL Server Browser on a loopback UDP port that answers one instance request
// with a canned datagram, or stays silent.
class FakeBrowser {
public:
    explicit FakeBrowser(std::optional<QByteArray> answer) : answer_(std::move(answer))
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this]() { Serve(); });
    }
    ~FakeBrowser()
    {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }
    QByteArray Request() const { return request_; }

private:
    void Serve()
    {
        // Polls in short steps so the destructor can end it; bounded by done_.
        while (!done_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue;
            request_ = QByteArray(buffer, n);
            if (answer_)
                ::sendto(fd_, answer_->constData(), size_t(answer_->size()), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    std::optional<QByteArray> answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> done_{false};
    QByteArray request_;
    std::thread thread_;
};

}
