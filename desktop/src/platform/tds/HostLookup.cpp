#include "platform/tds/HostLookup.h"

#include "foundation/OperationCanceled.h"
#include "platform/tds/WireError.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>

namespace Quillfen::Tds {

namespace {

struct Lookup {
    std::mutex Mutex;
    std::condition_variable_any Done;
    bool Finished = false;
    int Status = 0;
    std::vector<ResolvedAddress> Addresses;
};

void Run(const std::shared_ptr<Lookup>& lookup, const QByteArray& host, const QByteArray& port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    std::vector<ResolvedAddress> addresses;
    for (addrinfo* each = found; status == 0 && each; each = each->ai_next) {
        if (each->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        ResolvedAddress address;
        std::memcpy(&address.Address, each->ai_addr, each->ai_addrlen);
        address.Length = each->ai_addrlen;
        addresses.push_back(address);
    }
    if (found)
        ::freeaddrinfo(found);
    std::lock_guard lock(lookup->Mutex);
    lookup->Status = status;
    lookup->Addresses = std::move(addresses);
    lookup->Finished = true;
    lookup->Done.notify_all();
}

}

std::vector<ResolvedAddress> LookUpHost(const QString& host, int port, Deadline deadline, std::stop_token stop)
{
    ThrowIfStopped(stop);
    auto lookup = std::make_shared<Lookup>();
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray portBytes = QByteArray::number(port);
    std::thread([lookup, hostBytes, portBytes]() { Run(lookup, hostBytes, portBytes); }).detach();

    std::unique_lock lock(lookup->Mutex);
    const auto finishedNow = [&]() { return lookup->Finished; };
    const bool finished = deadline.IsUnlimited() ? lookup->Done.wait(lock, stop, finishedNow)
                                                 : lookup->Done.wait_until(lock, stop, deadline.At, finishedNow);
    if (!finished) {
        ThrowIfStopped(stop);
        throw TimeoutError();
    }
    if (lookup->Status != 0 || lookup->Addresses.empty())
        ThrowConnectionError(QStringLiteral("The server name \"%1\" could not be found: %2")
                                 .arg(host, QString::fromLocal8Bit(::gai_strerror(lookup->Status))));
    return lookup->Addresses;
}

}
