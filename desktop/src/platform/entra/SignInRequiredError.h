#pragma once

#include "platform/entra/AuthenticationFailedError.h"

namespace Quillfen::Entra {

// A token cannot be had without the user signing in again in the browser: nothing
// is remembered for the account, or Entra ID answered "interaction_required",
// "invalid_grant" or the like to a silent renewal. Nothing prompts by itself.
class SignInRequiredError : public AuthenticationFailedError {
public:
    using AuthenticationFailedError::AuthenticationFailedError;
    QString TypeName() const override { return QStringLiteral("SignInRequiredError"); }
};

}
