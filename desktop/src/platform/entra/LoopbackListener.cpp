#include "platform/entra/LoopbackListener.h"

#include "foundation/IoError.h"
#include "foundation/OperationCanceled.h"

#include <QUrl>

#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillfen::Entra {

namespace {

// A browser's request head is far smaller; anything larger is not the redirect.
constexpr qsizetype MaxHead = 16 * 1024;
// A connection that has not sent its whole request head by then is dropped.
constexpr auto ClientPatience = std::chrono::seconds(30);
// Open connections read side by side; more are refused until some end.
constexpr size_t MaxClients = 32;

const char SuccessPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signed in</title></head>"
    "<body><p>You are signed in. You can close this window and go back to Quillfen.</p></body></html>";
const char FailurePage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign-in failed</title></head>"
    "<body><p>The sign-in did not complete. You can close this window and go back to Quillfen.</p></body></html>";

[[noreturn]] void ThrowIo(const char* doing)
{
    throw IoError(QStringLiteral("The sign-in listener could not %1: %2.")
                      .arg(QLatin1String(doing), QString::fromLocal8Bit(std::strerror(errno))));
}

void SendAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        data += sent;
        left -= sent;
    }
}

void Reply(int fd, const char* status, const QByteArray& body)
{
    QByteArray reply = QByteArray("HTTP/1.1 ") + status + "\r\n";
    reply += "Content-Type: text/html; charset=utf-8\r\n";
    reply += "Cache-Control: no-store\r\n";
    reply += "Connection: close\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    reply += body;
    SendAll(fd, reply);
}

}

LoopbackListener::LoopbackListener(QString path)
    : path_(std::move(path))
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        ThrowIo("start");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        Close();
        ThrowIo("open a socket");
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listenFd_, 16) != 0
        || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int saved = errno;
        Close();
        errno = saved;
        ThrowIo("listen on the loopback address");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    Close();
}

QString LoopbackListener::RedirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path_);
}

void LoopbackListener::Close()
{
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
}

QUrlQuery LoopbackListener::WaitForRedirect(const QString& expectedState, std::stop_token stop)
{
    if (listenFd_ < 0)
        throw IoError(QStringLiteral("The sign-in listener is closed."));
    const int wake = wakeFd_;
    std::stop_callback onStop(stop, [wake]() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    });

    // Browsers open spare connections ahead of need and may leave them silent, so
    // every open connection is read side by side; none holds up the others.
    struct Client {
        int Fd;
        QByteArray Head;
        std::chrono::steady_clock::time_point Deadline;
    };
    std::vector<Client> clients;
    const auto closeAll = [&clients]() {
        for (const Client& client : clients)
            ::close(client.Fd);
        clients.clear();
    };

    try {
        for (;;) {
            if (stop.stop_requested()) {
                // Only the listening socket: the stop callback may still be writing
                // to the wake-up descriptor, which the destructor closes later.
                ::close(listenFd_);
                listenFd_ = -1;
                throw OperationCanceled();
            }
            const auto now = std::chrono::steady_clock::now();
            int timeout = -1;
            for (const Client& client : clients) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client.Deadline - now).count();
                const int wait = static_cast<int>(std::max<long long>(left, 0) + 1);
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
            std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            for (const Client& client : clients)
                fds.push_back({client.Fd, POLLIN, 0});
            const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                ThrowIo("wait for the browser");
            if (fds[1].revents != 0)
                continue; // the stop check above closes and raises

            for (size_t i = clients.size(); i-- > 0;) {
                Client& client = clients[i];
                bool drop = std::chrono::steady_clock::now() >= client.Deadline;
                if (!drop && fds[i + 2].revents != 0) {
                    char buffer[4096];
                    const ssize_t got = ::recv(client.Fd, buffer, sizeof buffer, 0);
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got <= 0) {
                        drop = true;
                    } else {
                        client.Head.append(buffer, got);
                        if (client.Head.contains("\r\n\r\n")) {
                            QUrlQuery query;
                            const bool taken = Answer(client.Fd, client.Head, expectedState, query);
                            drop = true;
                            if (taken) {
                                closeAll();
                                return query;
                            }
                        } else if (client.Head.size() > MaxHead) {
                            drop = true;
                        }
                    }
                }
                if (drop) {
                    ::close(client.Fd);
                    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }

            if ((fds[0].revents & POLLIN) != 0) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0 && clients.size() >= MaxClients) {
                    ::close(fd);
                } else if (fd >= 0) {
                    clients.push_back({fd, {}, std::chrono::steady_clock::now() + ClientPatience});
                }
            }
        }
    } catch (...) {
        closeAll();
        throw;
    }
}

bool LoopbackListener::Answer(int client, const QByteArray& head, const QString& expectedState, QUrlQuery& query)
{
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
        Reply(client, "400 Bad Request", FailurePage);
        return false;
    }
    const QByteArray& target = parts[1];
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = mark < 0 ? target : target.left(mark);
    if (parts[0] != "GET" || path != path_.toUtf8()) {
        Reply(client, "404 Not Found", FailurePage);
        return false;
    }
    // QUrlQuery keeps "+" as is; a form-style query may use it for a space.
    QByteArray rawQuery = mark < 0 ? QByteArray() : target.mid(mark + 1);
    rawQuery.replace('+', "%20");
    QUrlQuery received(QString::fromLatin1(rawQuery));
    const QString state = received.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (state.isEmpty() || state != expectedState) {
        Reply(client, "400 Bad Request", FailurePage);
        return false;
    }
    const bool succeeded = received.hasQueryItem(QStringLiteral("code")) && !received.hasQueryItem(QStringLiteral("error"));
    Reply(client, "200 OK", succeeded ? SuccessPage : FailurePage);
    query = received;
    return true;
}

}
