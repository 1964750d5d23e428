#pragma once

#include "foundation/Error.h"

namespace Quillfen::Core::Identity {

// A browser token was needed but no sign-in is remembered (or Entra ID wants the
// user to sign in again). Nothing prompts; the message is ready to show.
class SignInRequiredException : public Error {
public:
    SignInRequiredException();

    static QString FixedMessage();
    QString TypeName() const override { return QStringLiteral("SignInRequiredException"); }
};

}
