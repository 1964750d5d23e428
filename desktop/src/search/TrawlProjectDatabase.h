#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Trawl {

// One database object of a project file as written: every value optional (absent
// and null alike mean "not given").
struct TrawlProjectDatabase {
    std::optional<QString> Server;
    std::optional<QString> Database;
    std::optional<QString> SignIn;
    std::optional<QString> User;
    std::optional<bool> TrustServerCertificate;

    bool operator==(const TrawlProjectDatabase&) const = default;
};

}
