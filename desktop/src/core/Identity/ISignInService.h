#pragma once

#include "core/Identity/ITokenCredential.h"
#include "core/Identity/SignInAccount.h"
#include "core/Identity/SignInMode.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillfen::Core::Identity {

// Signs the user in to Entra ID and hands out token credentials. Each operation
// has a blocking form for worker threads and an Async form that runs it on the I/O
// pool; a stop raises OperationCanceled.
class ISignInService : public std::enable_shared_from_this<ISignInService> {
public:
    virtual ~ISignInService() = default;

    // A credential for the route, wrapped so that every token it gives is logged.
    // The browser route raises SignInRequiredException when no sign-in is
    // remembered and automatic sign-in is not allowed.
    virtual std::shared_ptr<ITokenCredential> GetCredential(SignInMode mode, std::stop_token stop) = 0;
    // Signs in through the browser, always interactively, and remembers the account.
    virtual SignInAccount SignIn(std::stop_token stop) = 0;
    // The remembered browser account; contacts no service.
    virtual std::optional<SignInAccount> GetAccount(std::stop_token stop) = 0;
    // Forgets the remembered browser account; gives whether there was one.
    virtual bool SignOut() = 0;

    QFuture<std::shared_ptr<ITokenCredential>> GetCredentialAsync(SignInMode mode, std::stop_token stop);
    QFuture<SignInAccount> SignInAsync(std::stop_token stop);
    QFuture<std::optional<SignInAccount>> GetAccountAsync(std::stop_token stop);
};

}
