#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// Where an external table's data lives.
struct ExternalTableInfo {
    QString DataSource;
    std::optional<QString> Location;
    std::optional<QString> FileFormat;
    std::optional<QString> RemoteSchema;
    std::optional<QString> RemoteObject;

    bool operator==(const ExternalTableInfo&) const = default;
};

}
