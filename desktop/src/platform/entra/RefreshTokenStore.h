#pragma once

#include "platform/keyring/SecretItemSettings.h"

#include <QString>

#include <optional>

namespace Quillfen::Entra {

// The persistent half of the token cache: each account's refresh token, kept only
// in one Secret Service item per cache name, never in a file. The item holds a
// compact JSON object from account key to refresh token. Every call reads the item
// afresh; changes are made under one lock of the process. Any failure of the
// Secret Service, or an item that cannot be read, raises TokenCachePersistenceError.
class RefreshTokenStore {
public:
    // The cache named "quillfen" is the program's own; tests use names of their own.
    explicit RefreshTokenStore(QString cacheName = QStringLiteral("quillfen"));

    const QString& CacheName() const { return cacheName_; }
    // The item that holds the cache: schema "com.quillfen.tokencache", attributes
    // "Product" = "Quillfen" and "Cache" = the cache name.
    Keyring::SecretItemSettings ItemSettings() const;

    std::optional<QString> Read(const QString& accountKey) const;
    void Write(const QString& accountKey, const QString& refreshToken) const;
    // Gives whether there was a token to forget.
    bool Forget(const QString& accountKey) const;

private:
    QString cacheName_;
};

}
