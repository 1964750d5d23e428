#pragma once

#include "core/Cloud/IResourceGraphService.h"
#include "core/Cloud/ResourceGraphRequest.h"
#include "core/Cloud/ResourceGraphResponse.h"
#include "core/Identity/ITokenCredential.h"

#include "platform/http/HttpClient.h"
#include "platform/http/HttpResponse.h"

namespace Quillfen::Core::Cloud {

// Runs one Resource Graph query page by page with one token, every page sent
// through the logged web call (area "Azure"). Nothing is retried; a failed page
// drops the rows read before it. It keeps no state between calls, so one service
// may run queries on several threads at once.
//
// A failure status raises HttpRequestError carrying the status, with the message
// "Resource Graph query failed (<status>): <code>: <message>" (the service's error
// object, else the reason phrase, else "Unknown error"); a success answer of null
// raises InvalidOperationError; a body that is no valid JSON, or has members of
// the wrong type, raises JsonError. The credential's and the web client's errors
// pass unchanged.
class ResourceGraphService final : public IResourceGraphService {
public:
    // The public cloud's Resource Manager.
    static constexpr const char DefaultResourceManagerAddress[] = "https://management.azure.com";

    // The process's one client for Resource Graph calls, so that they share a
    // connection pool: made on first use with the default 100-second time-out, and
    // never destroyed.
    static const Http::HttpClient& SharedClient();

    // The address gives both the page address and the token scope; trailing "/"
    // are ignored. Raises ArgumentError without a credential.
    explicit ResourceGraphService(std::shared_ptr<Identity::ITokenCredential> credential,
                                  Http::HttpClient client = SharedClient(),
                                  QString resourceManagerAddress = QString::fromLatin1(DefaultResourceManagerAddress));

    QList<nlohmann::ordered_json> Query(const QString& query, const std::optional<QString>& tenantId,
                                        std::stop_token stop) override;

private:
    ResourceGraphResponse GetPage(const ResourceGraphRequest& request, const QString& accessToken,
                                  std::stop_token stop) const;
    static QString ReadError(const Http::HttpResponse& response, std::stop_token stop);

    const std::shared_ptr<Identity::ITokenCredential> credential_;
    const Http::HttpClient client_;
    const QString scope_;
    const QString pageAddress_;
};

}
