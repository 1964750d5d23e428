#pragma once

#include "platform/http/HttpHeader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Http {

// One web request: method, address (absolute, or relative to the client's base
// address), headers and content. A request that carries a key or token (an
// Authorization header or a header marked secret) is never redirected.
class HttpRequest {
public:
    HttpRequest(QByteArray method, QString address);
    static HttpRequest Get(QString address) { return HttpRequest("GET", std::move(address)); }
    static HttpRequest Post(QString address) { return HttpRequest("POST", std::move(address)); }

    const QByteArray& Method() const { return method_; }
    const QString& Address() const { return address_; }
    const QList<HttpHeader>& Headers() const { return headers_; }
    const QByteArray& Content() const { return content_; }

    // Replaces any header of that name.
    HttpRequest& SetHeader(const QByteArray& name, const QByteArray& value);
    // The same, and marks the header as holding a secret (an API key, say).
    HttpRequest& SetSecretHeader(const QByteArray& name, const QByteArray& value);
    HttpRequest& SetContent(QByteArray content, const QByteArray& contentType);

    std::optional<QByteArray> Header(const QByteArray& name) const;
    // Whether the request carries a key or token.
    bool CarriesSecret() const;

private:
    QByteArray method_;
    QString address_;
    QList<HttpHeader> headers_;
    QByteArray content_;
    bool secretHeader_ = false;
};

}
