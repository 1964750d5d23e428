#include "support/http/ReceivedRequest.h"

#include <strings.h>

namespace Quillfen::Testing::Http {

bool CaseInsensitiveLess::operator()(const std::string& left, const std::string& right) const
{
    return strcasecmp(left.c_str(), right.c_str()) < 0;
}

std::optional<std::string> ReceivedRequest::Header(const std::string& name) const
{
    const auto found = Headers.find(name);
    if (found == Headers.end())
        return std::nullopt;
    return found->second;
}

}
