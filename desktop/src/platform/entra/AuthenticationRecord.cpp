#include "platform/entra/AuthenticationRecord.h"

#include "foundation/JsonError.h"
#include "foundation/JsonWriter.h"

#include <nlohmann/json.hpp>

namespace Quillfen::Entra {

namespace {

nlohmann::ordered_json TextOrNull(const std::optional<QString>& value)
{
    if (!value)
        return nullptr;
    return value->toStdString();
}

std::optional<QString> ReadMember(const nlohmann::ordered_json& root, const char* name)
{
    const auto found = root.find(name);
    if (found == root.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw JsonError(QStringLiteral("The sign-in record's \"%1\" is not a text.").arg(QLatin1String(name)));
    return QString::fromStdString(found->get<std::string>());
}

}

QByteArray AuthenticationRecord::ToJson() const
{
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["username"] = TextOrNull(Username);
    root["authority"] = TextOrNull(Authority);
    root["homeAccountId"] = TextOrNull(HomeAccountId);
    root["tenantId"] = TextOrNull(TenantId);
    root["clientId"] = TextOrNull(ClientId);
    root["version"] = TextOrNull(Version);
    JsonWriteOptions options;
    options.Indented = false;
    return JsonWriter::Write(root, options);
}

AuthenticationRecord AuthenticationRecord::FromJson(const QByteArray& bytes)
{
    nlohmann::ordered_json root;
    try {
        root = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend());
    } catch (const nlohmann::json::parse_error& error) {
        throw JsonError(QStringLiteral("The sign-in record is not valid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!root.is_object())
        throw JsonError(QStringLiteral("The sign-in record is not a JSON object."));
    AuthenticationRecord record;
    record.Username = ReadMember(root, "username");
    record.Authority = ReadMember(root, "authority");
    record.HomeAccountId = ReadMember(root, "homeAccountId");
    record.TenantId = ReadMember(root, "tenantId");
    record.ClientId = ReadMember(root, "clientId");
    record.Version = ReadMember(root, "version");
    return record;
}

}
