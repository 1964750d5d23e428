#include "platform/entra/TokenEndpoint.h"

#include "platform/entra/AuthenticationFailedError.h"
#include "platform/entra/SignInRequiredError.h"

#include <nlohmann/json.hpp>

namespace Quillfen::Entra {

namespace {

// At most this much of the service's own description goes into an error message.
constexpr qsizetype MaxDescription = 300;

QByteArray FormEncode(const QList<std::pair<QByteArray, QByteArray>>& form)
{
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += name.toPercentEncoding() + '=' + value.toPercentEncoding();
    }
    return body;
}

std::optional<QString> Text(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// "expires_in" comes as a number, or from some services as a text of digits.
std::optional<qint64> Seconds(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

bool NeedsInteraction(const QString& code)
{
    return code == QLatin1String("invalid_grant") || code == QLatin1String("interaction_required")
        || code == QLatin1String("login_required") || code == QLatin1String("consent_required");
}

[[noreturn]] void Unreadable(int status)
{
    throw AuthenticationFailedError(
        QStringLiteral("Microsoft Entra ID gave an answer that could not be read (status %1).").arg(status));
}

}

TokenEndpoint::TokenEndpoint(EntraSettings settings, Http::HttpClient client)
    : settings_(std::move(settings)), client_(std::move(client))
{
}

QString TokenEndpoint::Address(const QString& tenant, const QString& endpoint) const
{
    return settings_.AuthorityHost + QLatin1Char('/') + tenant + QStringLiteral("/oauth2/v2.0/") + endpoint;
}

TokenAnswer TokenEndpoint::Redeem(const QString& tenant, const QList<std::pair<QByteArray, QByteArray>>& form,
                                  std::stop_token stop) const
{
    QList<std::pair<QByteArray, QByteArray>> fields{{"client_id", settings_.ClientId.toUtf8()}};
    fields += form;
    Http::HttpRequest request = Http::HttpRequest::Post(Address(tenant, QStringLiteral("token")));
    request.SetContent(FormEncode(fields), "application/x-www-form-urlencoded");
    // The form carries a code or a refresh token: marked as a secret, the request
    // is never sent on to wherever a redirect points.
    request.SetSecretHeader("Content-Type", "application/x-www-form-urlencoded");
    request.SetHeader("Accept", "application/json");
    const QDateTime sent = QDateTime::currentDateTimeUtc();
    const Http::HttpResponse response = client_.Send(request, Http::HttpCompletion::ContentRead, stop);

    const QByteArray& content = response.Content();
    const nlohmann::json root = nlohmann::json::parse(content.cbegin(), content.cend(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        Unreadable(response.StatusCode());

    if (!response.IsSuccessStatusCode() || root.contains("error")) {
        const QString code = Text(root, "error").value_or(QString());
        if (code.isEmpty())
            Unreadable(response.StatusCode());
        QString description = Text(root, "error_description").value_or(QString());
        description = description.left(description.indexOf(QLatin1Char('\n'))).trimmed().left(MaxDescription);
        QString message = QStringLiteral("Microsoft Entra ID refused the sign-in (%1).").arg(code);
        if (!description.isEmpty())
            message += QLatin1Char(' ') + description;
        if (NeedsInteraction(code))
            throw SignInRequiredError(message, code);
        throw AuthenticationFailedError(message, code);
    }

    TokenAnswer answer;
    const std::optional<QString> access = Text(root, "access_token");
    const std::optional<qint64> lifetime = Seconds(root, "expires_in");
    if (!access || access->isEmpty() || !lifetime || *lifetime <= 0)
        Unreadable(response.StatusCode());
    answer.AccessToken = *access;
    answer.ExpiresOn = sent.addSecs(*lifetime);
    answer.RefreshToken = Text(root, "refresh_token");
    if (answer.RefreshToken && answer.RefreshToken->isEmpty())
        answer.RefreshToken.reset();
    if (const std::optional<QString> id = Text(root, "id_token"); id && !id->isEmpty())
        answer.IdToken = id->toUtf8();
    return answer;
}

}
