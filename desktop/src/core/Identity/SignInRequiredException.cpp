#include "core/Identity/SignInRequiredException.h"

namespace Quillfen::Core::Identity {

SignInRequiredException::SignInRequiredException()
    : Error(FixedMessage())
{
}

QString SignInRequiredException::FixedMessage()
{
    return QStringLiteral("Sign in to Quillfen first.");
}

}
