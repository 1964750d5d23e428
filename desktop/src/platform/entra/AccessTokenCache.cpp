#include "platform/entra/AccessTokenCache.h"

#include "foundation/OperationCanceled.h"

namespace Quillfen::Entra {

AccessTokenCache& AccessTokenCache::Shared()
{
    static AccessTokenCache cache;
    return cache;
}

std::optional<EntraToken> AccessTokenCache::Find(const QString& key, const QDateTime& now) const
{
    const std::lock_guard lock(mutex_);
    const auto found = tokens_.constFind(key);
    if (found == tokens_.cend())
        return std::nullopt;
    const qint64 margin = std::chrono::duration_cast<std::chrono::seconds>(ExpiryMargin).count();
    if (found->ExpiresOn.toUTC() <= now.toUTC().addSecs(margin))
        return std::nullopt;
    return *found;
}

void AccessTokenCache::Put(const QString& key, const EntraToken& token)
{
    const std::lock_guard lock(mutex_);
    tokens_.insert(key, token);
}

void AccessTokenCache::ForgetStartingWith(const QString& prefix)
{
    const std::lock_guard lock(mutex_);
    tokens_.removeIf([&](const auto& entry) { return entry.key().startsWith(prefix); });
}

AccessTokenCache::Turn AccessTokenCache::WaitForTurn(const QString& key, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    if (!turnEnded_.wait(lock, stop, [&]() { return !renewing_.contains(key); }))
        throw OperationCanceled();
    renewing_.insert(key);
    return Turn(*this, key);
}

AccessTokenCache::Turn::~Turn()
{
    if (!cache_)
        return;
    {
        const std::lock_guard lock(cache_->mutex_);
        cache_->renewing_.remove(key_);
    }
    cache_->turnEnded_.notify_all();
}

}
