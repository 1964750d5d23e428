#include "sql/SqlTarget.h"

namespace Quillfen::Sql {

QString SqlTarget::ToString() const
{
    return QStringLiteral("SqlTarget { Server = ") + server_ + QStringLiteral(", Database = ") + database_
        + QStringLiteral(", SignIn = ") + SqlSignInName(signIn_) + QStringLiteral(", TrustServerCertificate = ")
        + (trustServerCertificate_ ? QStringLiteral("True") : QStringLiteral("False"))
        + QStringLiteral(", UserName = ") + userName_.value_or(QString()) + QStringLiteral(" }");
}

size_t qHash(const SqlTarget& target, size_t seed) noexcept
{
    // An absent user name and an empty one are different values, so the hash marks which.
    return qHashMulti(seed, target.Server(), target.Database(), static_cast<int>(target.SignIn()),
                      target.TrustServerCertificate(), target.UserName().has_value(),
                      target.UserName().value_or(QString()));
}

}
