#pragma once

#include <map>
#include <optional>
#include <string>

namespace Quillfen::Testing::Http {

struct CaseInsensitiveLess {
    bool operator()(const std::string& left, const std::string& right) const;
};

// What a test web server was sent.
struct ReceivedRequest {
    std::string Method;
    std::string Path;
    // The raw query text after "?", empty when none.
    std::string Query;
    std::multimap<std::string, std::string, CaseInsensitiveLess> Headers;
    std::string Body;
    // The client's port: requests on one connection share it.
    int RemotePort = 0;

    std::optional<std::string> Header(const std::string& name) const;
};

}
