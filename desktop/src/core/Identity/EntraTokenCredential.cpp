#include "core/Identity/EntraTokenCredential.h"

#include "core/Identity/SecureStoreUnavailableException.h"
#include "core/Identity/SignInRequiredException.h"

#include "foundation/ArgumentError.h"
#include "platform/entra/AuthenticationFailedError.h"
#include "platform/entra/ITokenSource.h"
#include "platform/entra/SignInRequiredError.h"
#include "platform/entra/TokenCachePersistenceError.h"

namespace Quillfen::Core::Identity {

EntraTokenCredential::EntraTokenCredential(std::shared_ptr<Entra::ITokenSource> source)
    : source_(std::move(source))
{
    if (!source_)
        throw ArgumentError(QStringLiteral("A token source is required."), QStringLiteral("source"));
}

bool EntraTokenCredential::IsCachePersistenceFailure(std::exception_ptr error)
{
    // Chains are short; the bound only guards against a cycle.
    for (int depth = 0; error && depth < 32; ++depth) {
        try {
            std::rethrow_exception(error);
        } catch (const Entra::TokenCachePersistenceError&) {
            return true;
        } catch (const Error& other) {
            error = other.Inner();
        } catch (...) {
            return false;
        }
    }
    return false;
}

AccessToken EntraTokenCredential::GetToken(const TokenRequest& request, std::stop_token stop)
{
    try {
        const Entra::EntraToken token = source_->GetToken({request.Scopes, request.TenantId}, stop);
        return {token.Token, token.ExpiresOn};
    } catch (const Entra::SignInRequiredError&) {
        throw SignInRequiredException();
    } catch (const Entra::AuthenticationFailedError&) {
        if (IsCachePersistenceFailure(std::current_exception()))
            throw SecureStoreUnavailableException(std::current_exception());
        throw;
    }
}

}
