#pragma once

#include "sql/Schema/ServerSetting.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// Facts about the server a database lives on.
struct ServerInfo {
    QString Name;
    // Such as 16.0.4135.4; empty when the server reports none.
    QString ProductVersion;
    std::optional<QString> ProductLevel;
    std::optional<QString> UpdateLevel;
    std::optional<QString> Edition;
    // 0 when the server reports none.
    qint32 EngineEdition = 0;
    std::optional<QString> Collation;
    // Empty on Azure SQL Database.
    QList<ServerSetting> Settings;

    // The product's name, from the engine edition or else the major version.
    QString Product() const;
    bool IsAzureSqlDatabase() const { return EngineEdition == 5; }

    bool operator==(const ServerInfo&) const = default;
};

}
