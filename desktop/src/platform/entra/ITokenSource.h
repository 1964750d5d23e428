#pragma once

#include "platform/entra/EntraToken.h"
#include "platform/entra/TokenAsk.h"

#include <stop_token>

namespace Quillfen::Entra {

// Something that gives Entra access tokens: the browser credential or the Azure
// CLI. GetToken blocks, is safe from any thread, and raises OperationCanceled when
// stopped.
class ITokenSource {
public:
    virtual ~ITokenSource() = default;
    virtual EntraToken GetToken(const TokenAsk& ask, std::stop_token stop) = 0;
};

}
