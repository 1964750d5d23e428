#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillfen::Core::Cloud {

// Runs Azure Resource Graph queries for the signed-in account.
class IResourceGraphService : public std::enable_shared_from_this<IResourceGraphService> {
public:
    virtual ~IResourceGraphService() = default;

    // Every row of every result page, in the order received. The tenant is the one
    // to ask the token for; nothing means the credential's own. A stop raises
    // OperationCanceled.
    virtual QList<nlohmann::ordered_json> Query(const QString& query, const std::optional<QString>& tenantId,
                                                std::stop_token stop) = 0;

    // Runs Query on the I/O pool. A service owned by a shared_ptr stays alive for
    // the whole query; any other must outlive the future.
    QFuture<QList<nlohmann::ordered_json>> QueryAsync(QString query, std::optional<QString> tenantId, std::stop_token stop);
};

}
