#pragma once

#include "core/Cloud/ResourceGraphRequest.h"
#include "core/Cloud/ResourceGraphResponse.h"

#include <QByteArray>

#include <optional>

namespace Quillfen::Core::Cloud {

// The wire form of Resource Graph requests and pages: compact JSON, keys exactly as
// the service spells them, matched case-sensitively when read, other members
// ignored.
class ResourceGraphJsonContext {
public:
    ResourceGraphJsonContext() = delete;

    // {"query":...,"options":{["$skipToken":...,]"$top":...,"resultFormat":...}}
    static QByteArray Write(const ResourceGraphRequest& request);

    // A page as read; nothing when the body is the JSON literal null. Raises
    // JsonError when the body is no valid JSON or a member has the wrong JSON type
    // (a "data" that is null counts as no rows).
    static std::optional<ResourceGraphResponse> ReadResponse(const QByteArray& body);
};

}
