#include "platform/entra/BrowserCredential.h"

#include "platform/entra/AuthenticationFailedError.h"
#include "platform/entra/IdTokenClaims.h"
#include "platform/entra/IdentifierCheck.h"
#include "platform/entra/LoopbackListener.h"
#include "platform/entra/Pkce.h"
#include "platform/entra/SignInRequiredError.h"
#include "platform/entra/TokenCachePersistenceError.h"

#include <QUrl>
#include <QList>
#include <QUrlQuery>

#include <algorithm>

namespace Quillfen::Entra {

namespace {

const QString DefaultTenant = QStringLiteral("organizations");
// Asked beside the caller's scopes: who signed in, and a refresh token.
const QString IdentityScopes = QStringLiteral("openid profile offline_access");

bool IsBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

QByteArray ScopeText(const QStringList& scopes)
{
    return (scopes.join(QLatin1Char(' ')) + QLatin1Char(' ') + IdentityScopes).toUtf8();
}

// The browser's error code is outside input: only a plain word reaches a message.
QString SafeCode(const QString& code)
{
    const bool plain = !code.isEmpty() && code.size() <= 64 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
    return plain ? code : QStringLiteral("unknown_error");
}

QString HostOf(const QString& authorityHost)
{
    const QUrl url(authorityHost);
    if (url.host().isEmpty())
        return authorityHost;
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

}

BrowserCredential::BrowserCredential(BrowserCredentialOptions options)
    : options_(std::move(options)),
      endpoint_(options_.Settings, Http::HttpClient(options_.Http)),
      store_(options_.CacheName),
      cache_(AccessTokenCache::Shared()),
      record_(options_.Record)
{
    if (options_.TenantId && !options_.TenantId->isEmpty())
        IdentifierCheck::Tenant(*options_.TenantId);
}

std::optional<AuthenticationRecord> BrowserCredential::Record() const
{
    const std::lock_guard lock(mutex_);
    return record_;
}

QString BrowserCredential::AccountKey(const AuthenticationRecord& record) const
{
    return HostOf(options_.Settings.AuthorityHost) + QLatin1Char('|') + options_.Settings.ClientId + QLatin1Char('|')
        + record.HomeAccountId.value_or(QString());
}

QString BrowserCredential::TokenKey(const QString& accountKey, const QString& tenant, const QStringList& scopes) const
{
    QStringList sorted = scopes;
    sorted.sort();
    sorted.removeDuplicates();
    return options_.CacheName + QLatin1Char('|') + accountKey + QLatin1Char('|') + tenant.toLower() + QLatin1Char('|')
        + sorted.join(QLatin1Char(' '));
}

QString BrowserCredential::SilentTenant(const TokenAsk& ask, const AuthenticationRecord& record) const
{
    const QString home = IsBlank(record.TenantId) ? DefaultTenant : *record.TenantId;
    if (IsBlank(ask.TenantId))
        return home;
    const QString asked = ask.TenantId->trimmed();
    const bool allowed = asked.compare(home, Qt::CaseInsensitive) == 0
        || options_.AdditionallyAllowedTenants.contains(QStringLiteral("*"))
        || options_.AdditionallyAllowedTenants.contains(asked, Qt::CaseInsensitive);
    if (!allowed)
        throw AuthenticationFailedError(
            QStringLiteral("A token for tenant %1 was asked for, but the signed-in account may only be used in its own "
                           "tenant.")
                .arg(asked));
    return asked;
}

void BrowserCredential::KeepRefreshToken(const QString& accountKey, const QString& refreshToken) const
{
    try {
        store_.Write(accountKey, refreshToken);
    } catch (const TokenCachePersistenceError&) {
        throw AuthenticationFailedError(QStringLiteral("The sign-in could not be kept, because the token cache cannot be "
                                                       "stored in the system's secure store."),
                                        {}, std::current_exception());
    }
}

AuthenticationRecord BrowserCredential::Authenticate(const TokenAsk& ask, std::stop_token stop)
{
    IdentifierCheck::Scopes(ask.Scopes);
    const QString tenant = !IsBlank(ask.TenantId) ? ask.TenantId->trimmed()
                                                  : (IsBlank(options_.TenantId) ? DefaultTenant : *options_.TenantId);
    IdentifierCheck::Tenant(tenant);

    LoopbackListener listener;
    const QString state = QString::fromLatin1(Pkce::RandomText(32));
    const Pkce pkce = Pkce::Create();
    const QList<std::pair<QByteArray, QByteArray>> parameters{
        {"client_id", options_.Settings.ClientId.toUtf8()},
        {"response_type", "code"},
        {"redirect_uri", listener.RedirectUri().toUtf8()},
        {"scope", ScopeText(ask.Scopes)},
        {"state", state.toLatin1()},
        {"code_challenge", pkce.Challenge},
        {"code_challenge_method", "S256"},
        {"prompt", "select_account"},
    };
    QByteArray query;
    for (const auto& [name, value] : parameters)
        query += (query.isEmpty() ? "" : "&") + name + '=' + value.toPercentEncoding();
    const QUrl authorize = QUrl::fromEncoded(endpoint_.Address(tenant, QStringLiteral("authorize")).toUtf8() + '?' + query,
                                             QUrl::StrictMode);

    options_.Launcher(authorize);
    const QUrlQuery answer = listener.WaitForRedirect(state, stop);
    listener.Close();

    if (answer.hasQueryItem(QStringLiteral("error")))
        throw AuthenticationFailedError(
            QStringLiteral("The sign-in in the browser did not complete (%1).")
                .arg(SafeCode(answer.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded))),
            SafeCode(answer.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded)));
    const QString code = answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw AuthenticationFailedError(QStringLiteral("Microsoft Entra ID sent the browser back without a sign-in code."));

    const TokenAnswer tokens = endpoint_.Redeem(tenant,
                                                {{"grant_type", "authorization_code"},
                                                 {"code", code.toUtf8()},
                                                 {"redirect_uri", listener.RedirectUri().toUtf8()},
                                                 {"code_verifier", pkce.Verifier},
                                                 {"scope", ScopeText(ask.Scopes)}},
                                                stop);
    if (!tokens.IdToken)
        throw AuthenticationFailedError(QStringLiteral("Microsoft Entra ID did not say who signed in."));
    const IdTokenClaims claims = IdTokenClaims::Read(*tokens.IdToken);
    if (!claims.HomeAccountId())
        throw AuthenticationFailedError(QStringLiteral("Microsoft Entra ID did not say who signed in."));

    AuthenticationRecord record;
    record.Username = claims.UserName;
    record.Authority = HostOf(options_.Settings.AuthorityHost);
    record.HomeAccountId = claims.HomeAccountId();
    record.TenantId = claims.TenantId;
    record.ClientId = options_.Settings.ClientId;
    record.Version = QStringLiteral("1.0");

    const QString accountKey = AccountKey(record);
    if (tokens.RefreshToken)
        KeepRefreshToken(accountKey, *tokens.RefreshToken);
    cache_.Put(TokenKey(accountKey, SilentTenant({ask.Scopes, std::nullopt}, record), ask.Scopes),
               {tokens.AccessToken, tokens.ExpiresOn});
    if (!IsBlank(ask.TenantId))
        cache_.Put(TokenKey(accountKey, tenant, ask.Scopes), {tokens.AccessToken, tokens.ExpiresOn});

    const std::lock_guard lock(mutex_);
    record_ = record;
    return record;
}

EntraToken BrowserCredential::SignInForToken(const TokenAsk& ask, std::stop_token stop)
{
    const AuthenticationRecord record = Authenticate(ask, stop);
    const QString tenant = IsBlank(ask.TenantId) ? SilentTenant(ask, record) : ask.TenantId->trimmed();
    if (const auto token = cache_.Find(TokenKey(AccountKey(record), tenant, ask.Scopes)))
        return *token;
    throw AuthenticationFailedError(QStringLiteral("Microsoft Entra ID gave a token that has already expired."));
}

EntraToken BrowserCredential::GetToken(const TokenAsk& ask, std::stop_token stop)
{
    IdentifierCheck::Scopes(ask.Scopes);
    if (!IsBlank(ask.TenantId))
        IdentifierCheck::Tenant(ask.TenantId->trimmed());

    const std::optional<AuthenticationRecord> record = Record();
    if (!record || IsBlank(record->HomeAccountId)) {
        if (options_.AllowAutomaticAuthentication)
            return SignInForToken(ask, stop);
        throw SignInRequiredError(QStringLiteral("No account is remembered for the browser sign-in, so sign in first."));
    }

    const QString tenant = SilentTenant(ask, *record);
    const QString accountKey = AccountKey(*record);
    const QString key = TokenKey(accountKey, tenant, ask.Scopes);
    if (const auto token = cache_.Find(key))
        return *token;

    const AccessTokenCache::Turn turn = cache_.WaitForTurn(key, stop);
    // Whoever held the turn before may have renewed this very token.
    if (const auto token = cache_.Find(key))
        return *token;

    std::optional<QString> refreshToken;
    try {
        refreshToken = store_.Read(accountKey);
    } catch (const TokenCachePersistenceError&) {
        throw AuthenticationFailedError(QStringLiteral("The token cache cannot be read from the system's secure store."),
                                        {}, std::current_exception());
    }
    if (!refreshToken) {
        if (options_.AllowAutomaticAuthentication)
            return SignInForToken(ask, stop);
        throw SignInRequiredError(QStringLiteral("The token cache holds no sign-in for this account, so sign in again."));
    }

    TokenAnswer answer;
    try {
        answer = endpoint_.Redeem(tenant,
                                  {{"grant_type", "refresh_token"},
                                   {"refresh_token", refreshToken->toUtf8()},
                                   {"scope", ScopeText(ask.Scopes)}},
                                  stop);
    } catch (const SignInRequiredError&) {
        if (options_.AllowAutomaticAuthentication)
            return SignInForToken(ask, stop);
        throw;
    }
    if (answer.RefreshToken && *answer.RefreshToken != *refreshToken)
        KeepRefreshToken(accountKey, *answer.RefreshToken);
    const EntraToken token{answer.AccessToken, answer.ExpiresOn};
    cache_.Put(key, token);
    return token;
}

}
