#include "platform/tds/BrowserClient.h"

#include "foundation/OperationCanceled.h"
#include "platform/tds/HostLookup.h"
#include "platform/tds/Socket.h"
#include "platform/tds/WireError.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace Quillfen::Tds {

namespace {

constexpr std::uint8_t ClientUnicastInstance = 0x04;
constexpr std::uint8_t ServerResponse = 0x05;
// The request's instance name is at most 32 bytes with its terminator.
constexpr qsizetype MaxInstanceBytes = 32;
// One answer per instance is short; a single datagram is never larger than this.
constexpr std::size_t MaxDatagram = 65535;
// Several datagrams are tried because UDP may drop one.
constexpr int Attempts = 3;

}

QByteArray BrowserClient::InstanceRequest(const QString& instance)
{
    QByteArray request;
    request.append(char(ClientUnicastInstance));
    request.append(instance.toLocal8Bit().left(MaxInstanceBytes - 1));
    request.append('\0');
    return request;
}

std::optional<int> BrowserClient::PortFromResponse(const QByteArray& datagram)
{
    if (datagram.size() < 3 || std::uint8_t(datagram[0]) != ServerResponse)
        return std::nullopt;
    const int size = std::uint8_t(datagram[1]) | (std::uint8_t(datagram[2]) << 8);
    if (size > datagram.size() - 3)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(datagram.mid(3, size));
    // Pairs of key and value separated by ";"; only the first instance counts.
    const QStringList parts = text.split(u';');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        if (parts[i].compare(QStringLiteral("tcp"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int port = parts[i + 1].toInt(&ok);
            if (ok && port > 0 && port <= 65535)
                return port;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int BrowserClient::LookUpPort(const QString& host, const QString& instance, int browserPort, Deadline deadline,
                              std::stop_token stop)
{
    const auto addresses = LookUpHost(host, browserPort, deadline, stop);
    const QByteArray request = InstanceRequest(instance);
    std::vector<std::uint8_t> buffer(MaxDatagram);
    for (const ResolvedAddress& address : addresses) {
        Socket socket;
        try {
            socket.OpenDatagram(reinterpret_cast<const sockaddr*>(&address.Address), address.Length);
        } catch (const SqlServerError&) {
            continue;
        }
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            socket.WriteAll(reinterpret_cast<const std::uint8_t*>(request.constData()),
                            static_cast<std::size_t>(request.size()), deadline, stop);
            // Each try waits a second at most, and never past the connect deadline.
            Deadline wait = Deadline::After(std::chrono::seconds(1));
            wait.At = std::min(wait.At, deadline.At);
            const std::size_t received = socket.ReceiveDatagram(buffer.data(), buffer.size(), wait, stop);
            if (received == 0) {
                if (deadline.Passed())
                    throw TimeoutError();
                continue;
            }
            const auto port = PortFromResponse(
                QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(received)));
            if (port)
                return *port;
            ThrowConnectionError(
                QStringLiteral("The SQL Server Browser on %1 gave no TCP port for the instance \"%2\".")
                    .arg(host, instance));
        }
    }
    ThrowConnectionError(QStringLiteral("The SQL Server Browser on %1 did not answer for the instance \"%2\".")
                             .arg(host, instance));
}

}
