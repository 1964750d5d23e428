#pragma once

#include <QString>

namespace Quillfen::Sql {

// One Azure SQL database the signed-in account can see. Every text is present,
// empty where Resource Graph gave nothing.
struct SqlDatabaseInfo {
    // The host name to connect to.
    QString Server;
    // The logical server's name.
    QString ServerName;
    QString Database;
    // The Azure region.
    QString Location;
    QString ResourceGroup;
    QString SubscriptionId;
    QString SubscriptionName;
    QString TenantId;
    // The current performance level.
    QString ServiceObjective;
    // The database's Azure resource id.
    QString ResourceId;

    bool operator==(const SqlDatabaseInfo&) const = default;
};

}
