#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// One file of a database; sizes in megabytes (8-KB pages divided by 128, rounded down).
struct DatabaseFile {
    QString Name;
    QString Type;
    // Nothing for a log file.
    std::optional<QString> FileGroup;
    qint64 SizeMb = 0;
    // Nothing when the file may grow without limit.
    std::optional<qint64> MaxSizeMb;
    // A percentage when GrowthIsPercent, otherwise megabytes.
    qint64 Growth = 0;
    bool GrowthIsPercent = false;

    bool operator==(const DatabaseFile&) const = default;
};

}
