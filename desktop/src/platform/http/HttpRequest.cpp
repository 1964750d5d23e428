#include "platform/http/HttpRequest.h"

namespace Quillfen::Http {

HttpRequest::HttpRequest(QByteArray method, QString address)
    : method_(std::move(method)), address_(std::move(address))
{
}

HttpRequest& HttpRequest::SetHeader(const QByteArray& name, const QByteArray& value)
{
    headers_.removeIf([&](const HttpHeader& header) { return header.Name.compare(name, Qt::CaseInsensitive) == 0; });
    headers_.append({name, value});
    return *this;
}

HttpRequest& HttpRequest::SetSecretHeader(const QByteArray& name, const QByteArray& value)
{
    secretHeader_ = true;
    return SetHeader(name, value);
}

HttpRequest& HttpRequest::SetContent(QByteArray content, const QByteArray& contentType)
{
    content_ = std::move(content);
    return SetHeader("Content-Type", contentType);
}

std::optional<QByteArray> HttpRequest::Header(const QByteArray& name) const
{
    for (const HttpHeader& header : headers_) {
        if (header.Name.compare(name, Qt::CaseInsensitive) == 0)
            return header.Value;
    }
    return std::nullopt;
}

bool HttpRequest::CarriesSecret() const
{
    return secretHeader_ || Header("Authorization") || Header("Proxy-Authorization");
}

}
