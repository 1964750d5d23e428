#include "core/Identity/SignInAccount.h"

namespace Quillfen::Core::Identity {

QString SignInAccount::ToString() const
{
    return QStringLiteral("SignInAccount { UserName = ") + UserName + QStringLiteral(", TenantId = ")
        + TenantId.value_or(QString()) + QStringLiteral(" }");
}

}
