#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Core::Identity {

// The remembered browser account: its sign-in name and tenant. Texts compare
// exactly.
struct SignInAccount {
    QString UserName;
    std::optional<QString> TenantId;

    bool operator==(const SignInAccount&) const = default;

    // "SignInAccount { UserName = <name>, TenantId = <tenant> }".
    QString ToString() const;
};

}
