#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Quillfen::Http::Detail {

// An easy handle with the multi handle that drives it. The multi handle holds the
// connection cache, so a pair taken again reuses the connections it left open.
struct CurlHandles {
    CurlHandles();
    ~CurlHandles();
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;

    CURLM* Multi = nullptr;
    CURL* Easy = nullptr;
};

// The idle handle pairs of one client. A pair is used by one transfer at a time;
// concurrent transfers take different pairs, so no connection is ever shared
// between threads.
class CurlHandlePool {
public:
    std::unique_ptr<CurlHandles> Take();
    void Give(std::unique_ptr<CurlHandles> handles);

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<CurlHandles>> idle_;
};

}
