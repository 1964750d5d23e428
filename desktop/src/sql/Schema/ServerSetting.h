#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// One server configuration option and the value in use.
struct ServerSetting {
    QString Name;
    // At most 100 characters; empty when the server gives none.
    QString Value;

    bool operator==(const ServerSetting&) const = default;
};

}
