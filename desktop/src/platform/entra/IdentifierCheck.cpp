#include "platform/entra/IdentifierCheck.h"

#include "foundation/ArgumentError.h"

namespace Quillfen::Entra {

namespace {

bool IsPlain(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

bool IsScopeChar(QChar c)
{
    return IsPlain(c) || c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('_');
}

// A leading hyphen would read as an option on a command line.
template <typename Allowed>
bool Passes(const QString& text, Allowed allowed)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || text.size() > 512)
        return false;
    for (QChar c : text) {
        if (!allowed(c))
            return false;
    }
    return true;
}

}

void IdentifierCheck::Tenant(const QString& tenant)
{
    // "." and ".." would step out of the tenant's place in the address's path.
    if (!Passes(tenant, IsPlain) || tenant.contains(QLatin1String("..")) || tenant == QLatin1String("."))
        throw ArgumentError(QStringLiteral("The tenant must be a tenant id or domain name made of letters, digits, dots "
                                           "and hyphens."),
                            QStringLiteral("tenant"));
}

void IdentifierCheck::Scope(const QString& scope)
{
    if (!Passes(scope, IsScopeChar))
        throw ArgumentError(QStringLiteral("A scope must be made of letters, digits and the characters . - : / _ only."),
                            QStringLiteral("scope"));
}

void IdentifierCheck::Scopes(const QStringList& scopes)
{
    if (scopes.isEmpty())
        throw ArgumentError(QStringLiteral("At least one scope is required."), QStringLiteral("scopes"));
    for (const QString& scope : scopes)
        Scope(scope);
}

}
