#include "platform/http/CurlHandlePool.h"

#include "platform/http/CurlSettings.h"

#include <new>

namespace Quillfen::Http::Detail {

CurlHandles::CurlHandles()
{
    EnsureCurlReady();
    Multi = curl_multi_init();
    Easy = curl_easy_init();
    if (!Multi || !Easy) {
        if (Multi)
            curl_multi_cleanup(Multi);
        if (Easy)
            curl_easy_cleanup(Easy);
        throw std::bad_alloc();
    }
}

CurlHandles::~CurlHandles()
{
    curl_multi_cleanup(Multi);
    curl_easy_cleanup(Easy);
}

std::unique_ptr<CurlHandles> CurlHandlePool::Take()
{
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto handles = std::move(idle_.back());
            idle_.pop_back();
            return handles;
        }
    }
    return std::make_unique<CurlHandles>();
}

void CurlHandlePool::Give(std::unique_ptr<CurlHandles> handles)
{
    // A burst of parallel requests should not leave a crowd of idle connections.
    constexpr std::size_t MaxIdle = 8;
    std::lock_guard lock(mutex_);
    if (idle_.size() < MaxIdle)
        idle_.push_back(std::move(handles));
}

}
