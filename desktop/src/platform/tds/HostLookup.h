#pragma once

#include "platform/tds/Deadline.h"

#include <QString>

#include <sys/socket.h>

#include <stop_token>
#include <vector>

namespace Quillfen::Tds {

struct ResolvedAddress {
    sockaddr_storage Address{};
    unsigned Length = 0;
};

// Resolves a host name or IP literal to TCP addresses for a port. getaddrinfo cannot
// be interrupted, so it runs on a thread of its own that this call abandons when the
// deadline passes (TimeoutError) or a stop arrives (OperationCanceled).
std::vector<ResolvedAddress> LookUpHost(const QString& host, int port, Deadline deadline, std::stop_token stop);

}
