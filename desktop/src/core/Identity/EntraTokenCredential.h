#pragma once

#include "core/Identity/ITokenCredential.h"

#include <memory>

namespace Quillfen::Entra {
class ITokenSource;
}

namespace Quillfen::Core::Identity {

// The core's token credential over one of the Entra layer's token sources. It turns
// the layer's "sign in again" into SignInRequiredException and a token cache that
// cannot be kept into SecureStoreUnavailableException; every other failure passes
// unchanged.
class EntraTokenCredential final : public ITokenCredential {
public:
    explicit EntraTokenCredential(std::shared_ptr<Entra::ITokenSource> source);

    AccessToken GetToken(const TokenRequest& request, std::stop_token stop) override;

    const std::shared_ptr<Entra::ITokenSource>& Source() const { return source_; }

    // Whether the error, or any error in its chain of inner errors, is the token
    // cache's persistence failure.
    static bool IsCachePersistenceFailure(std::exception_ptr error);

private:
    const std::shared_ptr<Entra::ITokenSource> source_;
};

}
