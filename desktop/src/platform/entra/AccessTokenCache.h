#pragma once

#include "platform/entra/EntraToken.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

namespace Quillfen::Entra {

// The in-memory half of the token cache, one for the process: access tokens by key
// (cache, account, tenant and scopes), each handed out only while it has more than
// the margin left. It also lets one renewal at a time run per key: others asking
// for the same key wait for it and then find its token.
class AccessTokenCache {
public:
    static constexpr std::chrono::minutes ExpiryMargin{5};

    static AccessTokenCache& Shared();

    std::optional<EntraToken> Find(const QString& key, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    void Put(const QString& key, const EntraToken& token);
    // Drops every token whose key starts with the prefix.
    void ForgetStartingWith(const QString& prefix);

    // The right to renew one key; others wait while it is held.
    class Turn {
    public:
        Turn(AccessTokenCache& cache, QString key) : cache_(&cache), key_(std::move(key)) {}
        Turn(Turn&& other) noexcept : cache_(std::exchange(other.cache_, nullptr)), key_(std::move(other.key_)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        AccessTokenCache* cache_;
        QString key_;
    };

    // Blocks until no one else renews the key and takes the turn. A stop while
    // waiting raises OperationCanceled.
    Turn WaitForTurn(const QString& key, std::stop_token stop);

private:
    mutable std::mutex mutex_;
    std::condition_variable_any turnEnded_;
    QHash<QString, EntraToken> tokens_;
    QSet<QString> renewing_;
};

}
