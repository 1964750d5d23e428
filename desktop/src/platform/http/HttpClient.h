#pragma once

#include "platform/http/HttpClientOptions.h"
#include "platform/http/HttpCompletion.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

#include <QFuture>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillfen::Http {

namespace Detail {
class CurlHandlePool;
}

// The program's one web client. Copies share the same settings and open
// connections, so a client is cheap to hand around and safe to use from many
// threads at once. Proxies come from the environment but never see loopback
// traffic; certificates are always checked; headers and content are never logged.
//
// A send raises HttpRequestError when no answer could be had (no connection, TLS
// refused, the connection dropped, a refused redirect), TimeoutError when the
// client's own time-out ran out, and OperationCanceled when the caller stopped it.
// A failure status is an answer like any other.
class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});

    const HttpClientOptions& Options() const;

    HttpResponse Send(const HttpRequest& request, HttpCompletion completion, std::stop_token stop) const;
    QFuture<HttpResponse> SendAsync(HttpRequest request, HttpCompletion completion, std::stop_token stop) const;

    // The absolute address a request address stands for: itself when absolute, else
    // resolved against the base address; nothing when relative without a base.
    std::optional<QUrl> Resolve(const QString& address) const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}
