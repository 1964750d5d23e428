#include "sql/SqlSignIn.h"

namespace Quillfen::Sql {

QString SqlSignInName(SqlSignIn signIn)
{
    switch (signIn) {
    case SqlSignIn::Entra:
        return QStringLiteral("Entra");
    case SqlSignIn::Windows:
        return QStringLiteral("Windows");
    case SqlSignIn::SqlLogin:
        return QStringLiteral("SqlLogin");
    }
    // A value outside the enumeration (read from a number) is written as that number.
    return QString::number(static_cast<int>(signIn));
}

}
