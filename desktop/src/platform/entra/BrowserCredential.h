#pragma once

#include "platform/entra/AccessTokenCache.h"
#include "platform/entra/BrowserCredentialOptions.h"
#include "platform/entra/ITokenSource.h"
#include "platform/entra/RefreshTokenStore.h"
#include "platform/entra/TokenEndpoint.h"

#include <mutex>

namespace Quillfen::Entra {

// Signs a user in to Entra ID in the system browser (authorization code with PKCE
// and a loopback redirect) and renews the account's tokens silently from its
// refresh token, which only the Secret Service keeps. Safe from any thread.
class BrowserCredential final : public ITokenSource {
public:
    explicit BrowserCredential(BrowserCredentialOptions options = {});

    // Signs in interactively for the scopes (and the ask's tenant, else the
    // options'), remembers the account and gives its record. Raises
    // AuthenticationFailedError when the browser's answer is a refusal or the
    // exchange fails; its inner error is a TokenCachePersistenceError when the
    // refresh token cannot be kept. A stop closes the listener at once.
    AuthenticationRecord Authenticate(const TokenAsk& ask, std::stop_token stop);

    // A token from the cache, else renewed silently. Raises SignInRequiredError when
    // only a new interactive sign-in can give one (unless automatic sign-in is on).
    EntraToken GetToken(const TokenAsk& ask, std::stop_token stop) override;

    std::optional<AuthenticationRecord> Record() const;

private:
    QString AccountKey(const AuthenticationRecord& record) const;
    QString TokenKey(const QString& accountKey, const QString& tenant, const QStringList& scopes) const;
    QString SilentTenant(const TokenAsk& ask, const AuthenticationRecord& record) const;
    EntraToken SignInForToken(const TokenAsk& ask, std::stop_token stop);
    void KeepRefreshToken(const QString& accountKey, const QString& refreshToken) const;

    const BrowserCredentialOptions options_;
    const TokenEndpoint endpoint_;
    const RefreshTokenStore store_;
    AccessTokenCache& cache_;
    mutable std::mutex mutex_;
    std::optional<AuthenticationRecord> record_;
};

}
