#pragma once

#include "platform/tds/Deadline.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stop_token>

namespace Quillfen::Tds {

// Asks the SQL Server Browser on a host (UDP) for the TCP port of a named instance.
class BrowserClient {
public:
    // The request for one instance: CLNT_UCAST_INST with the name, zero-terminated.
    static QByteArray InstanceRequest(const QString& instance);
    // The tcp port from an SVR_RESP answer; nothing when the answer has no valid port.
    static std::optional<int> PortFromResponse(const QByteArray& datagram);

    // Raises a SqlServerError when the browser does not answer in time or the
    // instance has no TCP port.
    static int LookUpPort(const QString& host, const QString& instance, int browserPort, Deadline deadline,
                          std::stop_token stop);
};

}
