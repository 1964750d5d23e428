#pragma once

#include "search/SearchOptions.h"
#include "search/TrawlProjectDatabase.h"
#include "search/TrawlProjectFile.h"
#include "sql/SqlTarget.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <stop_token>

namespace Quillfen::Trawl {

// One saved search: the databases and the options, read from a "*.trawl.json"
// file. A project file never holds a password; a SQL login keeps only its name.
struct TrawlProject {
    // The full path of the file it was read from.
    QString Path;
    // In file order, at least one, no two naming the same database.
    QList<Sql::SqlTarget> Databases;
    SearchOptions Search;

    bool operator==(const TrawlProject&) const = default;

    // Reads the project at the path (made full). A missing file raises IoError
    // "Project file not found: <path>"; content problems raise TrawlProjectException.
    static TrawlProject Load(const QString& path, std::stop_token stop);
    static QFuture<TrawlProject> LoadAsync(const QString& path, std::stop_token stop);

    // Reads a project from its text; every problem is a TrawlProjectException for
    // the path.
    static TrawlProject Parse(const QString& text, const QString& path);

    // Writes the project and gives its full path. The text is read back first, so a
    // file the reader would refuse is never written, and the file is replaced as one
    // step, so a failed save leaves any earlier file whole. The folder must exist.
    static QString Save(const QString& path, const QList<Sql::SqlTarget>& targets, const SearchOptions& options,
                        std::stop_token stop);
    static QFuture<QString> SaveAsync(const QString& path, const QList<Sql::SqlTarget>& targets,
                                      const SearchOptions& options, std::stop_token stop);

    // The file's text: two-space indentation, CR LF line ends, one CR LF at the end,
    // only what JSON requires escaped.
    static QString ToJson(const QList<Sql::SqlTarget>& targets, const SearchOptions& options);

    // The path ending in ".trawl.json" (a final ".json" replaced).
    static QString WithSuffix(const QString& path);

    // Whether two targets name the same database: servers and databases trimmed
    // and compared ignoring case.
    static bool Same(const Sql::SqlTarget& left, const Sql::SqlTarget& right);

    static Sql::SqlTarget ReadTarget(const TrawlProjectDatabase& database, const QString& path);
    static QSet<SearchKind> ReadKinds(const std::optional<QList<std::optional<QString>>>& kinds, const QString& path);
    static nlohmann::ordered_json ToFile(const Sql::SqlTarget& target);
};

}
