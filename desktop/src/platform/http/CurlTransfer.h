#pragma once

#include "platform/http/CurlHandlePool.h"
#include "platform/http/HttpHeader.h"
#include "platform/http/HttpRequest.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>

namespace Quillfen::Http::Detail {

// One exchange over libcurl, driven on the calling thread. It can stop after the
// headers and go on with the content later; dropping it mid-way aborts the
// transfer and closes its connection. Used by one thread at a time.
class CurlTransfer {
public:
    using Clock = std::chrono::steady_clock;

    CurlTransfer(std::shared_ptr<CurlHandlePool> pool, const HttpRequest& request, const QUrl& url,
                 std::chrono::milliseconds timeout, qint64 contentLimit);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Runs until the final response's headers are in (or the exchange ends).
    void ReadHeaders(std::stop_token stop);
    // Runs to the end and gives the whole content, raising ResponseTooLargeError
    // as soon as it grows past the limit.
    QByteArray ReadContent(std::stop_token stop, qint64 limit);
    // Aborts whatever is left.
    void Abort();

    int StatusCode() const { return status_; }
    const QByteArray& ReasonPhrase() const { return reason_; }
    const QList<HttpHeader>& Headers() const { return headers_; }

private:
    void Configure(const HttpRequest& request, const QUrl& url);
    void Pump(std::stop_token stop, bool untilHeaders);
    void Finish();
    [[noreturn]] void RaiseFailure();
    bool TimedOut() const { return Clock::now() >= deadline_; }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::shared_ptr<CurlHandlePool> pool_;
    std::unique_ptr<CurlHandles> handles_;
    bool attached_ = false;
    curl_slist* headerList_ = nullptr;
    QByteArray url_;
    QByteArray content_;
    QByteArray noProxy_;
    QByteArray caFile_;
    bool following_ = false;

    std::chrono::milliseconds timeout_;
    Clock::time_point deadline_;
    qint64 limit_;
    std::atomic<bool> stopAsked_ = false;
    bool tooLarge_ = false;

    int status_ = 0;
    QByteArray reason_;
    QList<HttpHeader> headers_;
    bool hasLocation_ = false;
    bool headersDone_ = false;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
    QByteArray body_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}
