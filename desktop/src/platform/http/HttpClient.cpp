#include "platform/http/HttpClient.h"

#include "platform/http/CurlHandlePool.h"
#include "platform/http/CurlTransfer.h"

#include "foundation/ArgumentError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

namespace Quillfen::Http {

struct HttpClient::Shared {
    HttpClientOptions Options;
    std::shared_ptr<Detail::CurlHandlePool> Pool = std::make_shared<Detail::CurlHandlePool>();
};

HttpClient::HttpClient(HttpClientOptions options)
    : shared_(std::make_shared<Shared>())
{
    if (options.Timeout.count() <= 0)
        throw ArgumentError(QStringLiteral("The time-out must be positive."), QStringLiteral("options"));
    if (options.BaseAddress && options.BaseAddress->isRelative())
        throw ArgumentError(QStringLiteral("The base address must be absolute."), QStringLiteral("options"));
    shared_->Options = std::move(options);
}

const HttpClientOptions& HttpClient::Options() const
{
    return shared_->Options;
}

std::optional<QUrl> HttpClient::Resolve(const QString& address) const
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (!url.isRelative())
        return url;
    if (!shared_->Options.BaseAddress)
        return std::nullopt;
    return shared_->Options.BaseAddress->resolved(url);
}

HttpResponse HttpClient::Send(const HttpRequest& request, HttpCompletion completion, std::stop_token stop) const
{
    const std::optional<QUrl> url = Resolve(request.Address());
    if (!url) {
        if (QUrl(request.Address(), QUrl::StrictMode).isRelative() && !request.Address().isEmpty())
            throw InvalidOperationError(QStringLiteral("A relative request address needs the client's base address."));
        throw ArgumentError(QStringLiteral("The request address is not a valid address."), QStringLiteral("request"));
    }
    const QString scheme = url->scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url->host().isEmpty())
        throw ArgumentError(QStringLiteral("The request address must be an http or https address."), QStringLiteral("request"));
    ThrowIfStopped(stop);

    const HttpClientOptions& options = shared_->Options;
    auto transfer = std::make_shared<Detail::CurlTransfer>(shared_->Pool, request, *url, options.Timeout,
                                                           options.MaxResponseContentBytes);
    transfer->ReadHeaders(stop);

    HttpResponse response;
    response.address_ = *url;
    response.status_ = transfer->StatusCode();
    response.reason_ = transfer->ReasonPhrase();
    response.headers_ = transfer->Headers();
    response.transfer_ = std::move(transfer);
    if (completion == HttpCompletion::ContentRead)
        response.ReadContent(stop);
    return response;
}

QFuture<HttpResponse> HttpClient::SendAsync(HttpRequest request, HttpCompletion completion, std::stop_token stop) const
{
    return Core::RunOnPool([client = *this, request = std::move(request), completion, stop]() {
        return client.Send(request, completion, stop);
    });
}

}
