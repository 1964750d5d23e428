#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillfen::Entra {

// The remembered facts of one browser sign-in: enough to find the account's tokens
// again, and its name and tenant for display. It holds no secret.
struct AuthenticationRecord {
    std::optional<QString> Username;
    // The authority host the account signed in with, without scheme.
    std::optional<QString> Authority;
    // "<object id>.<tenant id>" of the account.
    std::optional<QString> HomeAccountId;
    std::optional<QString> TenantId;
    std::optional<QString> ClientId;
    std::optional<QString> Version;

    // One JSON object without indentation, UTF-8, with the members "username",
    // "authority", "homeAccountId", "tenantId", "clientId" and "version" in that
    // order; an absent value is written as null.
    QByteArray ToJson() const;
    // Reads such an object, members in any order, missing ones as nothing. Raises
    // JsonError when the bytes are not JSON, not an object, or a member is neither a
    // text nor null.
    static AuthenticationRecord FromJson(const QByteArray& bytes);

    bool operator==(const AuthenticationRecord&) const = default;
};

}
