#pragma once

#include "core/Identity/ITokenCredential.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillfen::Core::Cloud {

// Fetches the signed-in account's own photo. Every failure gives nothing; only the
// caller's stop ends it with OperationCanceled.
class IProfilePhotoService {
public:
    virtual ~IProfilePhotoService() = default;

    // The photo's bytes as the service holds them, or nothing.
    virtual std::optional<QByteArray> GetMyPhoto(const std::shared_ptr<Identity::ITokenCredential>& credential,
                                                 const std::optional<QString>& tenantId, std::stop_token stop) = 0;

    // Runs GetMyPhoto on the I/O pool; the service must outlive the future.
    QFuture<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<Identity::ITokenCredential> credential,
                                                       std::optional<QString> tenantId, std::stop_token stop);
};

}
