#pragma once

#include "search/TrawlProjectDatabase.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillfen::Trawl {

// A project file's top-level object as written: every value optional (absent and
// null alike mean "not given"); null entries of the lists stay as nothing.
struct TrawlProjectFile {
    std::optional<QList<std::optional<TrawlProjectDatabase>>> Databases;
    std::optional<QString> Text;
    std::optional<QList<std::optional<QString>>> Kinds;
    std::optional<bool> Names;
    std::optional<bool> Columns;
    std::optional<bool> Code;
    std::optional<bool> MatchCase;
    std::optional<bool> WholeWord;
    std::optional<bool> Wildcards;
    std::optional<qint32> MaxMatches;

    bool operator==(const TrawlProjectFile&) const = default;
};

}
