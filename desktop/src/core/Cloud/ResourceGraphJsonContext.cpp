#include "core/Cloud/ResourceGraphJsonContext.h"

#include "foundation/JsonError.h"
#include "foundation/JsonWriter.h"

#include <algorithm>

namespace Quillfen::Core::Cloud {

namespace {

using Json = nlohmann::ordered_json;

// The message names where the text broke, never what it held: rows may describe
// the user's resources.
JsonError NotValidJson(const QByteArray& body, std::size_t byte)
{
    const qsizetype end = std::min<qsizetype>(body.size(), static_cast<qsizetype>(byte > 0 ? byte - 1 : 0));
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (body.at(i) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return JsonError(QStringLiteral("Resource Graph returned text that is not valid JSON (line %1, column %2).")
                         .arg(line)
                         .arg(column),
                     line, column);
}

JsonError WrongType(const char* what)
{
    return JsonError(QStringLiteral("Resource Graph returned a page whose %1.").arg(QLatin1String(what)));
}

}

QByteArray ResourceGraphJsonContext::Write(const ResourceGraphRequest& request)
{
    Json options = Json::object();
    if (request.Options.SkipToken)
        options["$skipToken"] = request.Options.SkipToken->toStdString();
    options["$top"] = request.Options.Top;
    options["resultFormat"] = request.Options.ResultFormat.toStdString();

    Json body = Json::object();
    body["query"] = request.Query.toStdString();
    body["options"] = std::move(options);

    JsonWriteOptions compact;
    compact.Indented = false;
    return JsonWriter::Write(body, compact);
}

std::optional<ResourceGraphResponse> ResourceGraphJsonContext::ReadResponse(const QByteArray& body)
{
    Json document;
    try {
        document = Json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::parse_error& error) {
        throw NotValidJson(body, error.byte);
    }
    if (document.is_null())
        return std::nullopt;
    if (!document.is_object())
        throw WrongType("root is not a JSON object");

    ResourceGraphResponse page;
    if (const auto data = document.find("data"); data != document.end() && !data->is_null()) {
        if (!data->is_array())
            throw WrongType("\"data\" is not a JSON array");
        page.Data.reserve(static_cast<qsizetype>(data->size()));
        for (Json& row : *data)
            page.Data.append(std::move(row));
    }
    if (const auto token = document.find("$skipToken"); token != document.end() && !token->is_null()) {
        if (!token->is_string())
            throw WrongType("\"$skipToken\" is not a JSON string");
        page.SkipToken = QString::fromStdString(token->get<std::string>());
    }
    return page;
}

}
