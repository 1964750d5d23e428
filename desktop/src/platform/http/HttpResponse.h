#pragma once

#include "platform/http/HttpHeader.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillfen::Http {

namespace Detail {
class CurlTransfer;
}

// The answer to one request. A response sent with HttpCompletion::ContentRead
// already holds its whole content; one sent with HeadersRead holds the status and
// headers, and its content is read by ReadContent or dropped by Close (or by
// letting the last copy go), which aborts the transfer. Copies share the transfer;
// use a response from one thread at a time.
class HttpResponse {
public:
    HttpResponse() = default;

    int StatusCode() const { return status_; }
    bool IsSuccessStatusCode() const { return status_ >= 200 && status_ <= 299; }
    // The status line's phrase, or the standard one where the line had none.
    const QByteArray& ReasonPhrase() const { return reason_; }
    const QList<HttpHeader>& Headers() const { return headers_; }
    std::optional<QByteArray> Header(const QByteArray& name) const;
    // The declared Content-Length, nothing when absent or unreadable.
    std::optional<qint64> ContentLength() const;
    // The absolute address the request was sent to.
    const QUrl& RequestAddress() const { return address_; }

    bool IsContentRead() const { return !transfer_; }
    // The content read so far: all of it once IsContentRead().
    const QByteArray& Content() const { return content_; }
    // Reads the rest of the content (when only the headers were read) and gives the
    // whole of it. Raises ResponseTooLargeError as soon as the content passes
    // maxBytes (or the client's limit), without reading further.
    const QByteArray& ReadContent(std::stop_token stop, std::optional<qint64> maxBytes = std::nullopt);
    // Drops any unread content.
    void Close();

private:
    friend class HttpClient;

    int status_ = 0;
    QByteArray reason_;
    QList<HttpHeader> headers_;
    QUrl address_;
    QByteArray content_;
    std::shared_ptr<Detail::CurlTransfer> transfer_;
};

}
