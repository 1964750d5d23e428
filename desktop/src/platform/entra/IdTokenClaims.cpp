#include "platform/entra/IdTokenClaims.h"

#include "platform/entra/AuthenticationFailedError.h"

#include <QList>

#include <nlohmann/json.hpp>

namespace Quillfen::Entra {

namespace {

std::optional<QString> TextMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(found->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

[[noreturn]] void Unreadable()
{
    throw AuthenticationFailedError(QStringLiteral("Microsoft Entra ID gave an id token that could not be read."));
}

}

std::optional<QString> IdTokenClaims::HomeAccountId() const
{
    if (!ObjectId || !TenantId)
        return std::nullopt;
    return *ObjectId + QLatin1Char('.') + *TenantId;
}

IdTokenClaims IdTokenClaims::Read(const QByteArray& idToken)
{
    const QList<QByteArray> parts = idToken.split('.');
    if (parts.size() != 3)
        Unreadable();
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        Unreadable();
    const nlohmann::json payload = nlohmann::json::parse(decoded.decoded.cbegin(), decoded.decoded.cend(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object())
        Unreadable();
    IdTokenClaims claims;
    claims.UserName = TextMember(payload, "preferred_username");
    if (!claims.UserName)
        claims.UserName = TextMember(payload, "upn");
    if (!claims.UserName)
        claims.UserName = TextMember(payload, "email");
    claims.TenantId = TextMember(payload, "tid");
    claims.ObjectId = TextMember(payload, "oid");
    return claims;
}

}
