#include "platform/entra/RefreshTokenStore.h"

#include "platform/entra/TokenCachePersistenceError.h"
#include "platform/keyring/SecretItem.h"
#include "platform/keyring/SecretItemJson.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <new>

namespace Quillfen::Entra {

namespace {

std::mutex& ItemLock()
{
    static std::mutex lock;
    return lock;
}

// Runs one step against the item; every failure but running out of memory becomes
// the cache's persistence failure with the cause inside.
template <typename Step>
auto Guarded(Step&& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        throw TokenCachePersistenceError(QStringLiteral("The sign-in token cache could not be kept in the Secret Service."),
                                         std::current_exception());
    }
}

nlohmann::json ReadMap(const Keyring::SecretItem& item)
{
    nlohmann::json root = Keyring::ReadJson(item);
    if (root.is_discarded() || !root.is_object())
        throw Error(QStringLiteral("The sign-in token cache is damaged."));
    return root;
}

}

RefreshTokenStore::RefreshTokenStore(QString cacheName)
    : cacheName_(std::move(cacheName))
{
}

Keyring::SecretItemSettings RefreshTokenStore::ItemSettings() const
{
    return Keyring::SecretItemSettings{
        QStringLiteral("com.quillfen.tokencache"),
        QStringLiteral("default"),
        QStringLiteral("Quillfen sign-in token cache (%1)").arg(cacheName_),
        {{QStringLiteral("Product"), QStringLiteral("Quillfen")}, {QStringLiteral("Cache"), cacheName_}},
    };
}

std::optional<QString> RefreshTokenStore::Read(const QString& accountKey) const
{
    return Guarded([&]() -> std::optional<QString> {
        const std::lock_guard lock(ItemLock());
        const Keyring::SecretItem item(ItemSettings());
        const nlohmann::json map = ReadMap(item);
        const auto found = map.find(accountKey.toStdString());
        if (found == map.end() || !found->is_string())
            return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    });
}

void RefreshTokenStore::Write(const QString& accountKey, const QString& refreshToken) const
{
    Guarded([&]() {
        const std::lock_guard lock(ItemLock());
        Keyring::SecretItem item(ItemSettings());
        nlohmann::json map = ReadMap(item);
        map[accountKey.toStdString()] = refreshToken.toStdString();
        Keyring::WriteJson(item, map);
    });
}

bool RefreshTokenStore::Forget(const QString& accountKey) const
{
    return Guarded([&]() {
        const std::lock_guard lock(ItemLock());
        Keyring::SecretItem item(ItemSettings());
        nlohmann::json map = ReadMap(item);
        if (map.erase(accountKey.toStdString()) == 0)
            return false;
        Keyring::WriteJson(item, map);
        return true;
    });
}

}
