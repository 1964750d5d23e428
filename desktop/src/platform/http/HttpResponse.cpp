#include "platform/http/HttpResponse.h"

#include "platform/http/CurlTransfer.h"
#include "platform/http/ResponseTooLargeError.h"

#include <limits>

namespace Quillfen::Http {

std::optional<QByteArray> HttpResponse::Header(const QByteArray& name) const
{
    for (const HttpHeader& header : headers_) {
        if (header.Name.compare(name, Qt::CaseInsensitive) == 0)
            return header.Value;
    }
    return std::nullopt;
}

std::optional<qint64> HttpResponse::ContentLength() const
{
    const std::optional<QByteArray> value = Header("Content-Length");
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 length = value->trimmed().toLongLong(&ok);
    if (!ok || length < 0)
        return std::nullopt;
    return length;
}

const QByteArray& HttpResponse::ReadContent(std::stop_token stop, std::optional<qint64> maxBytes)
{
    const qint64 limit = maxBytes.value_or(std::numeric_limits<qint64>::max());
    if (!transfer_) {
        if (content_.size() > limit)
            throw ResponseTooLargeError(QStringLiteral("The response was longer than %1 bytes.").arg(limit), status_);
        return content_;
    }
    // Whatever happens, the transfer is over after this call.
    auto transfer = std::exchange(transfer_, nullptr);
    content_ = transfer->ReadContent(std::move(stop), limit);
    return content_;
}

void HttpResponse::Close()
{
    transfer_.reset();
}

}
