#pragma once

#include "sql/Schema/DatabaseProperties.h"
#include "sql/Schema/DependencyInfo.h"
#include "sql/Schema/PermissionInfo.h"
#include "sql/Schema/PrincipalInfo.h"
#include "sql/Schema/RoutineInfo.h"
#include "sql/Schema/SchemaInfo.h"
#include "sql/Schema/SequenceInfo.h"
#include "sql/Schema/ServerInfo.h"
#include "sql/Schema/SynonymInfo.h"
#include "sql/Schema/TableInfo.h"
#include "sql/Schema/TriggerInfo.h"
#include "sql/Schema/UserTypeInfo.h"
#include "sql/Schema/ViewInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// The immutable snapshot of one database's catalog, with facts about its server.
// Texts are the catalog's own, unquoted; lists are in the catalog query's order.
struct DatabaseSchema {
    // The target's server, trimmed.
    QString Server;
    QString Database;
    DatabaseProperties Properties;
    QList<SchemaInfo> Schemas;
    QList<TableInfo> Tables;
    QList<ViewInfo> Views;
    QList<RoutineInfo> Routines;
    // The database's own triggers first, then those of tables and views.
    QList<TriggerInfo> Triggers;
    QList<UserTypeInfo> UserTypes;
    QList<SequenceInfo> Sequences;
    QList<SynonymInfo> Synonyms;
    QList<PrincipalInfo> Principals;
    QList<PermissionInfo> Permissions;
    QList<DependencyInfo> Dependencies;
    // Nothing when reading it failed; set on a copy after assembly.
    std::optional<Quillfen::Sql::Schema::ServerInfo> ServerInfo;

    // A copy equal in every other member.
    DatabaseSchema WithServerInfo(std::optional<Quillfen::Sql::Schema::ServerInfo> info) const
    {
        DatabaseSchema copy = *this;
        copy.ServerInfo = std::move(info);
        return copy;
    }

    bool operator==(const DatabaseSchema&) const = default;
};

}
