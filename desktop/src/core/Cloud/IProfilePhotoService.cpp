#include "core/Cloud/IProfilePhotoService.h"

#include "foundation/IoPool.h"

namespace Quillfen::Core::Cloud {

QFuture<std::optional<QByteArray>> IProfilePhotoService::GetMyPhotoAsync(std::shared_ptr<Identity::ITokenCredential> credential,
                                                                         std::optional<QString> tenantId, std::stop_token stop)
{
    return Core::RunOnPool([this, credential = std::move(credential), tenantId = std::move(tenantId), stop]() {
        return GetMyPhoto(credential, tenantId, stop);
    });
}

}
