#pragma once

#include "core/Cloud/IProfilePhotoService.h"

#include "platform/http/HttpClient.h"

#include <QStringList>

namespace Quillfen::Core::Cloud {

// Gets the account's photo from Microsoft Graph: the 48 by 48 photo, or the
// full-size one when there is no small one. One token serves both. The calls are
// not logged (the token request is, by the credential), nothing is retried, and
// no photo over 4 MiB is ever read whole.
class ProfilePhotoService final : public IProfilePhotoService {
public:
    // The public cloud's Microsoft Graph.
    static constexpr const char DefaultGraphAddress[] = "https://graph.microsoft.com";
    static constexpr qint64 MaxPhotoBytes = 4194304;

    // The application gives it a client of its own with a 20-second time-out.
    explicit ProfilePhotoService(Http::HttpClient client, QString graphAddress = QString::fromLatin1(DefaultGraphAddress));

    std::optional<QByteArray> GetMyPhoto(const std::shared_ptr<Identity::ITokenCredential>& credential,
                                         const std::optional<QString>& tenantId, std::stop_token stop) override;

    // The addresses tried, in order.
    const QStringList& PhotoAddresses() const { return photoAddresses_; }

private:
    std::optional<QByteArray> Fetch(const QString& token, std::stop_token stop) const;

    const Http::HttpClient client_;
    const QString scope_;
    const QStringList photoAddresses_;
};

}
