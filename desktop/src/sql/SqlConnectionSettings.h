#pragma once

#include "platform/tds/ConnectionSettings.h"
#include "sql/SqlTarget.h"

#include <QString>

namespace Quillfen::Sql {

// Turns a target into what the TDS client needs and into text for log lines. The
// settings are a typed value, never a connection string, so nothing a user types as
// a server or database name can add or change a setting.
class SqlConnectionSettings {
public:
    // The settings for a target: the trimmed server and database, encryption (always
    // on in our client), certificate trust, the sign-in kind, the application name
    // "Quillfen" and a 60-second connect time-out. The login name, password and
    // token callback are never set here: the SQL service adds them. Raises
    // ArgumentError naming "Target.Server" or "Target.Database" when either is blank,
    // the server checked first.
    static Tds::ConnectionSettings Build(const SqlTarget& target);

    // "Sales on sql01 with Windows sign-in, trusting its certificate": the database
    // and server as stored, untrimmed.
    static QString Describe(const SqlTarget& target);

    // The server name in an Azure resource id: the text after the first "/servers/"
    // (in any letter case) up to the next "/"; empty when there is none.
    static QString ServerNameFromId(const QString& resourceId);
};

}
