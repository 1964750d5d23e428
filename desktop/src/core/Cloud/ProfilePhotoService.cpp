#include "core/Cloud/ProfilePhotoService.h"

#include "foundation/ArgumentError.h"
#include "foundation/OperationCanceled.h"

namespace Quillfen::Core::Cloud {

ProfilePhotoService::ProfilePhotoService(Http::HttpClient client, QString graphAddress)
    : client_(std::move(client)),
      scope_(graphAddress + QStringLiteral("/.default")),
      photoAddresses_{graphAddress + QStringLiteral("/v1.0/me/photos/48x48/$value"),
                      graphAddress + QStringLiteral("/v1.0/me/photo/$value")}
{
}

std::optional<QByteArray> ProfilePhotoService::GetMyPhoto(const std::shared_ptr<Identity::ITokenCredential>& credential,
                                                          const std::optional<QString>& tenantId, std::stop_token stop)
{
    if (!credential)
        throw ArgumentError(QStringLiteral("A credential is required."), QStringLiteral("credential"));
    try {
        Identity::TokenRequest request;
        request.Scopes = {scope_};
        request.TenantId = tenantId;
        const Identity::AccessToken token = credential->GetToken(request, stop);
        return Fetch(token.Token, stop);
    } catch (const OperationCanceled&) {
        // A time-out surfaces as a cancellation too; only the caller's own stop passes.
        if (stop.stop_requested())
            throw;
        return std::nullopt;
    } catch (...) {
        // A photo is a nicety: a refused token, a network failure or a bad answer
        // all mean no photo, and the next load simply asks again.
        return std::nullopt;
    }
}

std::optional<QByteArray> ProfilePhotoService::Fetch(const QString& token, std::stop_token stop) const
{
    for (const QString& address : photoAddresses_) {
        Http::HttpRequest request = Http::HttpRequest::Get(address);
        request.SetHeader("Authorization", "Bearer " + token.toUtf8());
        Http::HttpResponse response = client_.Send(request, Http::HttpCompletion::HeadersRead, stop);
        if (response.StatusCode() == 404)
            continue;
        if (!response.IsSuccessStatusCode())
            return std::nullopt;
        if (const std::optional<qint64> length = response.ContentLength(); length && *length > MaxPhotoBytes)
            return std::nullopt;
        const QByteArray photo = response.ReadContent(stop, MaxPhotoBytes);
        if (photo.isEmpty())
            return std::nullopt;
        return photo;
    }
    return std::nullopt;
}

}
