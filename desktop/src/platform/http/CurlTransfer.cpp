#include "platform/http/CurlTransfer.h"

#include "platform/http/CurlSettings.h"
#include "platform/http/ReasonPhrases.h"
#include "platform/http/ResponseTooLargeError.h"

#include "foundation/ArgumentError.h"
#include "foundation/HttpRequestError.h"
#include "foundation/OperationCanceled.h"
#include "foundation/TlsAuthenticationError.h"


#include <algorithm>

namespace Quillfen::Http::Detail {

namespace {

bool IsFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool HasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

QString DurationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(duration.count() / 1000);
    return QStringLiteral("%1 ms").arg(duration.count());
}

enum class PumpEnd { Reached, Stopped, TimedOut, Broken };

}

CurlTransfer::CurlTransfer(std::shared_ptr<CurlHandlePool> pool, const HttpRequest& request, const QUrl& url,
                           std::chrono::milliseconds timeout, qint64 contentLimit)
    : pool_(std::move(pool)), timeout_(timeout), limit_(contentLimit)
{
    deadline_ = Clock::now() + timeout_;
    handles_ = pool_->Take();
    Configure(request, url);
    if (curl_multi_add_handle(handles_->Multi, handles_->Easy) != CURLM_OK) {
        Finish();
        throw HttpRequestError(QStringLiteral("The web request could not be started."));
    }
    attached_ = true;
}

CurlTransfer::~CurlTransfer()
{
    Abort();
    curl_slist_free_all(headerList_);
}

void CurlTransfer::Configure(const HttpRequest& request, const QUrl& url)
{
    CURL* easy = handles_->Easy;
    curl_easy_reset(easy);

    url_ = url.toEncoded();
    content_ = request.Content();
    noProxy_ = NoProxyList();
    caFile_ = ExtraCaFile();
    following_ = !request.CarriesSecret();

    bool hasAccept = false;
    bool hasContentType = false;
    for (const HttpHeader& header : request.Headers()) {
        if (header.Name.isEmpty() || header.Name.contains(':') || HasLineBreak(header.Name) || HasLineBreak(header.Value)) {
            curl_slist_free_all(headerList_);
            headerList_ = nullptr;
            Finish();
            throw ArgumentError(QStringLiteral("A request header's name or value is not valid."), QStringLiteral("request"));
        }
        hasAccept |= header.Name.compare("Accept", Qt::CaseInsensitive) == 0;
        hasContentType |= header.Name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        // curl sends "Name:" with nothing after it only when written "Name;".
        const QByteArray line = header.Value.isEmpty() ? header.Name + ';' : header.Name + ": " + header.Value;
        headerList_ = curl_slist_append(headerList_, line.constData());
    }
    // Send only what the caller asked for: curl would otherwise add its own Accept,
    // a form content type and Expect: 100-continue.
    if (!hasAccept)
        headerList_ = curl_slist_append(headerList_, "Accept:");
    if (!hasContentType)
        headerList_ = curl_slist_append(headerList_, "Content-Type:");
    headerList_ = curl_slist_append(headerList_, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, url_.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy_.constData());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.count()));
    // A key or token never follows a redirect; anything else may, but never from
    // https down to plain http.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, following_ ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, url.scheme() == QLatin1String("https") ? "https" : "http,https");
    if (!caFile_.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.constData());

    const QByteArray& method = request.Method();
    if (method == "GET" && content_.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content_.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, content_.constData());
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }
}

void CurlTransfer::ReadHeaders(std::stop_token stop)
{
    Pump(std::move(stop), true);
}

QByteArray CurlTransfer::ReadContent(std::stop_token stop, qint64 limit)
{
    limit_ = std::min(limit_, limit);
    if (body_.size() > limit_) {
        tooLarge_ = true;
        Abort();
        RaiseFailure();
    }
    Pump(std::move(stop), false);
    return std::exchange(body_, QByteArray());
}

void CurlTransfer::Pump(std::stop_token stop, bool untilHeaders)
{
    if (done_) {
        if (result_ != CURLE_OK)
            RaiseFailure();
        return;
    }
    PumpEnd end = PumpEnd::Reached;
    {
        CURLM* multi = handles_->Multi;
        // The wake-up ends the wait in curl_multi_poll at once, so a stop takes
        // effect within milliseconds even while the server is silent.
        std::stop_callback onStop(stop, [this, multi] {
            stopAsked_ = true;
            curl_multi_wakeup(multi);
        });
        while (!done_ && !(untilHeaders && headersDone_)) {
            if (stopAsked_) {
                end = PumpEnd::Stopped;
                break;
            }
            if (TimedOut()) {
                end = PumpEnd::TimedOut;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                end = PumpEnd::Broken;
                break;
            }
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    result_ = message->data.result;
                    done_ = true;
                }
            }
            if (done_ || (untilHeaders && headersDone_))
                break;
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            const int wait = static_cast<int>(std::clamp<long long>(remaining.count() + 1, 0, 1000));
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
    }
    // The stop callback is gone now, so the handles may go back to the pool.
    switch (end) {
    case PumpEnd::Reached:
        if (done_) {
            Finish();
            if (result_ != CURLE_OK)
                RaiseFailure();
        }
        return;
    case PumpEnd::Stopped:
        Abort();
        throw OperationCanceled();
    case PumpEnd::TimedOut:
        Abort();
        throw TimeoutError(QStringLiteral("The web request did not finish within %1.").arg(DurationText(timeout_)));
    case PumpEnd::Broken:
        Abort();
        throw HttpRequestError(QStringLiteral("The web request failed inside the web client."));
    }
}

void CurlTransfer::RaiseFailure()
{
    if (stopAsked_)
        throw OperationCanceled();
    if (tooLarge_)
        throw ResponseTooLargeError(QStringLiteral("The response was longer than %1 bytes.").arg(limit_), status_);
    if (result_ == CURLE_OPERATION_TIMEDOUT || (result_ == CURLE_ABORTED_BY_CALLBACK && TimedOut()))
        throw TimeoutError(QStringLiteral("The web request did not finish within %1.").arg(DurationText(timeout_)));
    const QString detail = errorBuffer_[0] ? QString::fromUtf8(errorBuffer_) : QString::fromUtf8(curl_easy_strerror(result_));
    // A refused certificate keeps its own kind inside, as the TDS client reports it.
    std::exception_ptr inner;
    if (result_ == CURLE_PEER_FAILED_VERIFICATION)
        inner = std::make_exception_ptr(TlsAuthenticationError(detail));
    throw HttpRequestError(QStringLiteral("The web request failed: %1").arg(detail), 0, inner);
}

void CurlTransfer::Abort()
{
    if (!done_ && result_ == CURLE_OK)
        result_ = CURLE_ABORTED_BY_CALLBACK;
    done_ = true;
    Finish();
}

void CurlTransfer::Finish()
{
    if (!handles_)
        return;
    // Removing an unfinished transfer closes its connection; a finished one leaves
    // its connection in the multi handle's cache for the next request.
    if (attached_)
        curl_multi_remove_handle(handles_->Multi, handles_->Easy);
    attached_ = false;
    curl_easy_reset(handles_->Easy);
    pool_->Give(std::move(handles_));
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    if (transfer->headersDone_)
        return length; // trailers
    const QByteArray line(data, static_cast<qsizetype>(length));
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 404 Not Found"; HTTP/2 gives "HTTP/2 404" with no phrase.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        const QByteArray code = line.mid(first + 1, second < 0 ? -1 : second - first - 1).trimmed();
        transfer->status_ = code.toInt();
        transfer->reason_ = second < 0 ? QByteArray() : line.mid(second + 1).trimmed();
        if (transfer->reason_.isEmpty())
            transfer->reason_ = StandardReasonPhrase(transfer->status_);
        transfer->headers_.clear();
        transfer->hasLocation_ = false;
    } else if (line.trimmed().isEmpty()) {
        const bool interim = transfer->status_ < 200;
        const bool followed = transfer->following_ && IsFollowedRedirect(transfer->status_) && transfer->hasLocation_;
        if (!interim && !followed)
            transfer->headersDone_ = true;
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        HttpHeader header{line.left(colon).trimmed(), line.mid(colon + 1).trimmed()};
        if (header.Name.compare("Location", Qt::CaseInsensitive) == 0)
            transfer->hasLocation_ = true;
        transfer->headers_.append(std::move(header));
    }
    return length;
}

size_t CurlTransfer::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    transfer->headersDone_ = true;
    if (transfer->body_.size() + static_cast<qint64>(length) > transfer->limit_) {
        // Refusing the bytes ends the transfer here: the content is never held whole.
        transfer->tooLarge_ = true;
        return 0;
    }
    transfer->body_.append(data, static_cast<qsizetype>(length));
    return length;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<CurlTransfer*>(self);
    return transfer->stopAsked_ || transfer->TimedOut() ? 1 : 0;
}

}
