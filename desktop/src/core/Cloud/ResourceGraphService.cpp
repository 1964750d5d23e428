#include "core/Cloud/ResourceGraphService.h"

#include "core/Cloud/ResourceGraphJsonContext.h"
#include "core/Diagnostics/DiagnosticHttp.h"

#include "foundation/ArgumentError.h"
#include "foundation/HttpRequestError.h"
#include "foundation/InvalidOperationError.h"
#include "foundation/OperationCanceled.h"

namespace Quillfen::Core::Cloud {

namespace {

using Json = nlohmann::ordered_json;

QString WithoutTrailingSlashes(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// A member of the service's error object as text: absent and null are empty; any
// other kind is a broken answer and fails the query.
QString ErrorMember(const Json& error, const char* key)
{
    const auto found = error.find(key);
    if (found == error.end() || found->is_null())
        return QString();
    if (!found->is_string())
        throw InvalidOperationError(
            QStringLiteral("The Resource Graph error member \"%1\" is neither text nor null.").arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

}

const Http::HttpClient& ResourceGraphService::SharedClient()
{
    // Deliberately leaked: queries still running while the process ends must not
    // find their client destroyed under them.
    static const Http::HttpClient* const client = new Http::HttpClient();
    return *client;
}

ResourceGraphService::ResourceGraphService(std::shared_ptr<Identity::ITokenCredential> credential, Http::HttpClient client,
                                           QString resourceManagerAddress)
    : credential_(std::move(credential)),
      client_(std::move(client)),
      scope_(WithoutTrailingSlashes(resourceManagerAddress) + QStringLiteral("/.default")),
      pageAddress_(WithoutTrailingSlashes(resourceManagerAddress)
                   + QStringLiteral("/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01"))
{
    if (!credential_)
        throw ArgumentError(QStringLiteral("A credential is required."), QStringLiteral("credential"));
}

QList<Json> ResourceGraphService::Query(const QString& query, const std::optional<QString>& tenantId, std::stop_token stop)
{
    Identity::TokenRequest tokenRequest;
    tokenRequest.Scopes = {scope_};
    tokenRequest.TenantId = tenantId;
    const Identity::AccessToken token = credential_->GetToken(tokenRequest, stop);

    QList<Json> rows;
    ResourceGraphRequest request;
    request.Query = query;
    for (;;) {
        ResourceGraphResponse page = GetPage(request, token.Token, stop);
        rows.append(std::move(page.Data));
        // A missing or empty skip token marks the last page.
        if (!page.SkipToken || page.SkipToken->isEmpty())
            return rows;
        request.Options.SkipToken = *page.SkipToken;
    }
}

ResourceGraphResponse ResourceGraphService::GetPage(const ResourceGraphRequest& request, const QString& accessToken,
                                                    std::stop_token stop) const
{
    Http::HttpRequest message = Http::HttpRequest::Post(pageAddress_);
    message.SetContent(ResourceGraphJsonContext::Write(request), "application/json");
    message.SetHeader("Authorization", "Bearer " + accessToken.toUtf8());

    const Http::HttpResponse response = Diagnostics::DiagnosticHttp::Send(client_, message, stop);
    if (!response.IsSuccessStatusCode()) {
        const QString error = ReadError(response, stop);
        throw HttpRequestError(QStringLiteral("Resource Graph query failed (") + QString::number(response.StatusCode())
                                   + QStringLiteral("): ") + error,
                               response.StatusCode());
    }
    ThrowIfStopped(stop);
    std::optional<ResourceGraphResponse> page = ResourceGraphJsonContext::ReadResponse(response.Content());
    if (!page)
        throw InvalidOperationError(QStringLiteral("Resource Graph returned an empty response."));
    return std::move(*page);
}

QString ResourceGraphService::ReadError(const Http::HttpResponse& response, std::stop_token stop)
{
    ThrowIfStopped(stop);
    const QByteArray& body = response.Content();
    const Json document = Json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_discarded()) {
        if (!document.is_object())
            throw InvalidOperationError(QStringLiteral("The Resource Graph error answer is JSON but not a JSON object."));
        if (const auto error = document.find("error"); error != document.end()) {
            if (!error->is_object())
                throw InvalidOperationError(QStringLiteral("The Resource Graph error member \"error\" is not a JSON object."));
            return ErrorMember(*error, "code") + QStringLiteral(": ") + ErrorMember(*error, "message");
        }
    }
    if (!response.ReasonPhrase().isEmpty())
        return QString::fromUtf8(response.ReasonPhrase());
    return QStringLiteral("Unknown error");
}

}
