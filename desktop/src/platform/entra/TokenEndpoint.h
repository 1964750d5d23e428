#pragma once

#include "platform/entra/EntraSettings.h"
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>
#include <utility>

namespace Quillfen::Entra {

// What the token endpoint gave. All three tokens are secrets.
struct TokenAnswer {
    QString AccessToken;
    QDateTime ExpiresOn;
    std::optional<QString> RefreshToken;
    std::optional<QByteArray> IdToken;
};

// The token endpoint of one tenant: "{host}/{tenant}/oauth2/v2.0/token", asked with
// a form-encoded POST that is never redirected and never logged.
class TokenEndpoint {
public:
    TokenEndpoint(EntraSettings settings, Http::HttpClient client);

    // Sends the form (client_id is added) and reads the answer. Raises
    // SignInRequiredError for "invalid_grant", "interaction_required",
    // "login_required" and "consent_required", AuthenticationFailedError for any
    // other refusal or an answer that cannot be read, and what the web client
    // raises when no answer could be had.
    TokenAnswer Redeem(const QString& tenant, const QList<std::pair<QByteArray, QByteArray>>& form,
                       std::stop_token stop) const;

    // "{host}/{tenant}/oauth2/v2.0/<endpoint>".
    QString Address(const QString& tenant, const QString& endpoint) const;

private:
    EntraSettings settings_;
    Http::HttpClient client_;
};

}
