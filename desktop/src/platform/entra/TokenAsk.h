#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Entra {

// What a token is asked for: the scopes and the tenant (nothing or blank: the
// account's own tenant, or the Azure CLI's).
struct TokenAsk {
    QStringList Scopes;
    std::optional<QString> TenantId;

    bool operator==(const TokenAsk&) const = default;
};

}
