#include "support/http/RawAnswerServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace Quillfen::Testing::Http {

RawAnswerServer::RawAnswerServer(std::string answer)
    : answer_(std::move(answer))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(wake_, O_CLOEXEC) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("the raw answer server could not listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

RawAnswerServer::~RawAnswerServer()
{
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string RawAnswerServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawAnswerServer::Run()
{
    while (true) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(waits, 2, 60'000) <= 0 || (waits[1].revents & POLLIN))
            return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Read the request's head (bounded), so the client is not cut off mid-send.
        std::string head;
        char buffer[4096];
        for (int reads = 0; reads < 64 && head.find("\r\n\r\n") == std::string::npos; ++reads) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 5000) <= 0)
                break;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t sent = 0;
        while (sent < answer_.size()) {
            const ssize_t wrote = ::send(connection, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                break;
            sent += static_cast<std::size_t>(wrote);
        }
        ++answered_;
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }
}

}
