#include "core/Identity/ISignInService.h"

#include "foundation/IoPool.h"

namespace Quillfen::Core::Identity {

// A service owned by a shared_ptr stays alive for the whole operation; one that is
// not must outlive the future, as any raw object would.

QFuture<std::shared_ptr<ITokenCredential>> ISignInService::GetCredentialAsync(SignInMode mode, std::stop_token stop)
{
    std::shared_ptr<ISignInService> keep = weak_from_this().lock();
    ISignInService* self = this;
    return Core::RunOnPool([keep, self, mode, stop]() { return self->GetCredential(mode, stop); });
}

QFuture<SignInAccount> ISignInService::SignInAsync(std::stop_token stop)
{
    std::shared_ptr<ISignInService> keep = weak_from_this().lock();
    ISignInService* self = this;
    return Core::RunOnPool([keep, self, stop]() { return self->SignIn(stop); });
}

QFuture<std::optional<SignInAccount>> ISignInService::GetAccountAsync(std::stop_token stop)
{
    std::shared_ptr<ISignInService> keep = weak_from_this().lock();
    ISignInService* self = this;
    return Core::RunOnPool([keep, self, stop]() { return self->GetAccount(stop); });
}

}
