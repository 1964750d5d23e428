#pragma once

#include <QString>
#include <QStringList>

namespace Quillfen::Entra {

// Tenants and scopes end up in web addresses and on the Azure CLI's command line,
// so only plain identifiers pass: letters, digits, dots and hyphens, and for scopes
// also ":", "/" and "_". Anything else raises ArgumentError before it is used.
class IdentifierCheck {
public:
    static void Tenant(const QString& tenant);
    static void Scope(const QString& scope);
    static void Scopes(const QStringList& scopes);
};

}
