#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillfen::Entra {

// Who signed in, read from the payload of the id token that the token endpoint
// gave over TLS. The signature is not checked: these values serve only for display
// and as cache keys, never to decide what anyone may do.
struct IdTokenClaims {
    std::optional<QString> UserName;
    std::optional<QString> TenantId;
    std::optional<QString> ObjectId;

    // "<oid>.<tid>", nothing unless both are known.
    std::optional<QString> HomeAccountId() const;

    // Raises AuthenticationFailedError when the token is not three base64url parts
    // whose middle one is a JSON object.
    static IdTokenClaims Read(const QByteArray& idToken);

    bool operator==(const IdTokenClaims&) const = default;
};

}
