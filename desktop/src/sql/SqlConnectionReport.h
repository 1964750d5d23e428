#pragma once

#include <QString>

namespace Quillfen::Sql {

// What a connection test found; every text is present, empty when the server gave
// nothing.
struct SqlConnectionReport {
    // The target's server as stored.
    QString Server;
    // The database the connection ended up in.
    QString Database;
    // The login name the server sees.
    QString Login;
    QString ProductVersion;
    QString Edition;

    bool operator==(const SqlConnectionReport&) const = default;
};

}
