#include "platform/tds/Socket.h"

#include "foundation/OperationCanceled.h"
#include "platform/tds/WireError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillfen::Tds {

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}

Socket::Socket()
{
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0)
        ThrowConnectionError(QStringLiteral("Could not create a wake-up handle: %1").arg(SystemReason(errno)));
}

Socket::~Socket()
{
    Close();
    if (wake_ >= 0)
        ::close(wake_);
}

void Socket::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool Socket::Wait(short events, Deadline deadline, const std::stop_token& stop)
{
    ThrowIfStopped(stop);
    // A wake-up left over from an earlier stop of another command must not end this
    // wait, so clear it before the new callback can set it again.
    std::uint64_t drained = 0;
    while (::read(wake_, &drained, sizeof drained) > 0) {
    }
    const int wake = wake_;
    std::stop_callback onStop(stop, [wake]() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    });
    for (;;) {
        ThrowIfStopped(stop);
        pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, deadline.PollMilliseconds());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            ThrowConnectionError(QStringLiteral("Waiting on the network failed: %1").arg(SystemReason(errno)));
        }
        ThrowIfStopped(stop);
        if (ready == 0 || deadline.Passed()) {
            if (fds[0].revents != 0)
                return true;
            return false;
        }
        if (fds[0].revents != 0)
            return true;
    }
}

void Socket::Connect(const sockaddr* address, unsigned length, Deadline deadline, std::stop_token stop)
{
    Close();
    fd_ = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        ThrowConnectionError(QStringLiteral("Could not create a socket: %1").arg(SystemReason(errno)));
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    if (::connect(fd_, address, length) == 0)
        return;
    if (errno != EINPROGRESS) {
        const int error = errno;
        Close();
        ThrowConnectionError(QStringLiteral("Could not connect to the server: %1").arg(SystemReason(error)));
    }
    bool ready = false;
    try {
        ready = Wait(POLLOUT, deadline, stop);
    } catch (...) {
        Close();
        throw;
    }
    if (!ready) {
        Close();
        throw TimeoutError();
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
        Close();
        ThrowConnectionError(QStringLiteral("Could not connect to the server: %1").arg(SystemReason(error)));
    }
}

void Socket::OpenDatagram(const sockaddr* address, unsigned length)
{
    Close();
    fd_ = ::socket(address->sa_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, address, length) != 0) {
        const int error = errno;
        Close();
        ThrowConnectionError(QStringLiteral("Could not reach the SQL Server Browser: %1").arg(SystemReason(error)));
    }
}

void Socket::WriteAll(const std::uint8_t* data, std::size_t size, Deadline deadline, std::stop_token stop)
{
    std::size_t sent = 0;
    while (sent < size) {
        if (fd_ < 0)
            ThrowConnectionError(QStringLiteral("The connection to the server is closed."));
        const ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!Wait(POLLOUT, deadline, stop))
                throw TimeoutError();
            continue;
        }
        const int error = errno;
        Close();
        ThrowConnectionError(QStringLiteral("Sending to the server failed: %1").arg(SystemReason(error)));
    }
}

std::size_t Socket::ReadSome(std::uint8_t* data, std::size_t capacity, Deadline deadline, std::stop_token stop)
{
    for (;;) {
        if (fd_ < 0)
            ThrowConnectionError(QStringLiteral("The connection to the server is closed."));
        const ssize_t n = ::recv(fd_, data, capacity, 0);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0) {
            Close();
            ThrowConnectionError(QStringLiteral("The server closed the connection."));
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!Wait(POLLIN, deadline, stop))
                throw TimeoutError();
            continue;
        }
        const int error = errno;
        Close();
        ThrowConnectionError(QStringLiteral("Reading from the server failed: %1").arg(SystemReason(error)));
    }
}

std::size_t Socket::ReceiveDatagram(std::uint8_t* data, std::size_t capacity, Deadline deadline,
                                    std::stop_token stop)
{
    for (;;) {
        const ssize_t n = ::recv(fd_, data, capacity, 0);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!Wait(POLLIN, deadline, stop))
                return 0;
            continue;
        }
        // ICMP port unreachable surfaces here as ECONNREFUSED: nobody answers.
        return 0;
    }
}

}
