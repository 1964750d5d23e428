#include "core/Updates/UpdateAnswer.h"

#include <nlohmann/json.hpp>

namespace Quillfen::Core::Updates {

namespace {

// False when the member holds something other than a string or null.
bool ReadMember(const nlohmann::ordered_json& object, const char* key, std::optional<QString>& into)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    into = QString::fromStdString(found->get<std::string>());
    return true;
}

}

std::optional<UpdateAnswer> UpdateAnswer::Read(const QByteArray& json)
{
    const nlohmann::ordered_json document =
        nlohmann::ordered_json::parse(json.constBegin(), json.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    UpdateAnswer answer;
    if (!ReadMember(document, "version", answer.Version) || !ReadMember(document, "date", answer.Date)
        || !ReadMember(document, "downloads", answer.Downloads) || !ReadMember(document, "notes", answer.Notes))
        return std::nullopt;
    return answer;
}

}
