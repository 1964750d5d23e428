#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Core::Identity {

// What a caller asks a token credential for. Only the scopes and the tenant are
// read by this program's own wrappers; the other members travel to the credential
// that makes the token untouched.
struct TokenRequest {
    QStringList Scopes;
    // The tenant to sign in to; nothing (or blank) means the credential's own.
    std::optional<QString> TenantId;
    // A claims challenge from a resource that refused an earlier token.
    std::optional<QString> Claims;
    std::optional<QString> ParentRequestId;
    bool IsCaeEnabled = false;
    bool IsProofOfPossessionEnabled = false;

    bool operator==(const TokenRequest&) const = default;
};

}
