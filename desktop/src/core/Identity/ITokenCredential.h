#pragma once

#include "core/Identity/AccessToken.h"
#include "core/Identity/TokenRequest.h"

#include <QFuture>

#include <memory>
#include <stop_token>

namespace Quillfen::Core::Identity {

// Something that can give access tokens: the browser sign-in, the Azure CLI, or a
// wrapper around one of them. Implementations are safe to call from any thread.
//
// GetToken blocks and is meant for worker threads; GetTokenAsync runs it on the
// I/O pool. A stop raises OperationCanceled. Hold credentials in a shared_ptr so
// that an asynchronous request keeps its credential alive until it ends.
class ITokenCredential : public std::enable_shared_from_this<ITokenCredential> {
public:
    virtual ~ITokenCredential() = default;

    virtual AccessToken GetToken(const TokenRequest& request, std::stop_token stop) = 0;

    QFuture<AccessToken> GetTokenAsync(TokenRequest request, std::stop_token stop);
};

}
