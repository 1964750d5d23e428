#pragma once

#include <QUrl>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace Quillfen::Http {

struct HttpClientOptions {
    // Relative request addresses are resolved against it.
    std::optional<QUrl> BaseAddress;
    // The whole exchange, from the first byte sent to the last byte read, must end
    // within it; otherwise the send raises TimeoutError.
    std::chrono::milliseconds Timeout = std::chrono::seconds(100);
    // No response content longer than this is ever held in memory.
    qint64 MaxResponseContentBytes = 64 * 1024 * 1024;
};

}
