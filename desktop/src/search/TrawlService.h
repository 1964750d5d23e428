#pragma once

#include "search/DatabaseSearch.h"
#include "search/SearchMatcher.h"
#include "search/SearchOptions.h"
#include "search/SearchKind.h"
#include "search/SearchResult.h"
#include "search/SearchScript.h"
#include "sql/ISqlService.h"
#include "sql/Schema/DatabaseSchema.h"
#include "sql/SqlTarget.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace Quillfen::Trawl {

// The search engine's entry point: searches several databases, at most four at a
// time, each over a connection the SQL service opens. Keeps no state between calls.
class TrawlService {
public:
    // Called with "Searching <database> on <server>" before each database is opened,
    // one call at a time, from a worker thread; an error it raises fails the search.
    using Progress = std::function<void(const QString&)>;

    static constexpr int DatabasesAtOnce = 4;

    explicit TrawlService(std::shared_ptr<Sql::ISqlService> sql);

    // The matches of every target, in target order, at most MaxMatches over all.
    // A server error or invalid-operation error of one database is kept on that
    // database while the others go on; any other error (a password to ask for, a
    // time-out of the matcher, a bad target) or a stop fails the whole search once
    // every database has ended: the first failed database's error in target order,
    // else OperationCanceled. Raises TrawlException before touching any database
    // when there is nothing to search.
    SearchResult Search(const QList<Sql::SqlTarget>& targets, const SearchOptions& options, const Progress& progress,
                        std::stop_token stop);
    QFuture<SearchResult> SearchAsync(QList<Sql::SqlTarget> targets, SearchOptions options, Progress progress,
                                      std::stop_token stop);

    // The first `limit` matches over the databases in order; capped is set when any
    // match was dropped.
    static SearchResult Trim(QList<DatabaseSearch> databases, qint32 limit, bool capped);

    // The script of one object a search found and its lines matching the options'
    // text (kinds and places play no part): the definition for views, procedures,
    // functions and triggers, otherwise a script made from the schema snapshot.
    // Raises TrawlException when the object is gone or its code cannot be read;
    // every other error passes out as it came.
    SearchScript Script(const Sql::SqlTarget& target, const QString& schema, const QString& name, SearchKind kind,
                        const SearchOptions& options, std::stop_token stop);
    QFuture<SearchScript> ScriptAsync(Sql::SqlTarget target, QString schema, QString name, SearchKind kind,
                                      SearchOptions options, std::stop_token stop);

    // The object's code as the server gives it, over a connection of its own. The
    // names travel as parameters, never as part of the SQL text.
    QString Definition(const Sql::SqlTarget& target, const QString& schema, const QString& name, std::stop_token stop);
    // The script of a table, synonym, sequence or user-defined type of the snapshot,
    // found by schema and name ignoring case; any kind other than the first three is
    // looked for among the user-defined types.
    static QString Script(const Sql::Schema::DatabaseSchema& snapshot, const QString& schema, const QString& name,
                          SearchKind kind);

    static constexpr const char16_t* DefinitionQuery =
        u"SELECT OBJECT_DEFINITION(OBJECT_ID(QUOTENAME(@schema) + N'.' + QUOTENAME(@name)));";

private:
    [[noreturn]] static void Missing(const QString& schema, const QString& name);

    struct Searched {
        DatabaseSearch Database;
        bool Capped = false;
    };

    static void Check(const QList<Sql::SqlTarget>& targets, const SearchOptions& options);
    Searched SearchOne(const Sql::SqlTarget& target, const SearchOptions& options, const SearchMatcher& matcher,
                       std::stop_token stop);

    std::shared_ptr<Sql::ISqlService> sql_;
};

}
