#include "core/Cloud/IResourceGraphService.h"

#include "foundation/IoPool.h"

namespace Quillfen::Core::Cloud {

QFuture<QList<nlohmann::ordered_json>> IResourceGraphService::QueryAsync(QString query, std::optional<QString> tenantId,
                                                                         std::stop_token stop)
{
    std::shared_ptr<IResourceGraphService> keep = weak_from_this().lock();
    IResourceGraphService* self = this;
    return Core::RunOnPool([keep, self, query = std::move(query), tenantId = std::move(tenantId), stop]() {
        return self->Query(query, tenantId, stop);
    });
}

}
