#include "core/Identity/ITokenCredential.h"

#include "foundation/IoPool.h"

namespace Quillfen::Core::Identity {

QFuture<AccessToken> ITokenCredential::GetTokenAsync(TokenRequest request, std::stop_token stop)
{
    // A credential owned by a shared_ptr stays alive for the whole request; one that
    // is not (a test's local, say) must outlive the future, as any raw object would.
    std::shared_ptr<ITokenCredential> keep = weak_from_this().lock();
    ITokenCredential* self = this;
    return Core::RunOnPool([keep, self, request = std::move(request), stop]() {
        return self->GetToken(request, stop);
    });
}

}
