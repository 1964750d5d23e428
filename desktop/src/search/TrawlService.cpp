#include "search/TrawlService.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "search/SearchCatalog.h"
#include "search/TrawlException.h"
#include "search/Trawler.h"
#include "foundation/OrdinalIgnoreCase.h"
#include "sql/Schema/ObjectScript.h"
#include "sql/Schema/TableScript.h"
#include "sql/SqlErrors.h"

#include <QVariant>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Quillfen::Trawl {

using Sql::SqlTarget;

namespace {

void CloseQuietly(Tds::Connection& connection)
{
    try {
        connection.Close();
    } catch (...) {
        // The search's outcome does not depend on a clean goodbye.
    }
}

}

TrawlService::TrawlService(std::shared_ptr<Sql::ISqlService> sql) : sql_(std::move(sql)) {}

void TrawlService::Check(const QList<SqlTarget>& targets, const SearchOptions& options)
{
    if (targets.isEmpty())
        throw TrawlException(QStringLiteral("Pick the databases to search."));
    if (options.Kinds.isEmpty())
        throw TrawlException(QStringLiteral("Choose the kinds of object to search, such as tables or procedures."));
    if (!options.Names && !options.Columns && !options.Code)
        throw TrawlException(QStringLiteral("Choose where to search: names, column names or code."));
}

SearchResult TrawlService::Search(const QList<SqlTarget>& targets, const SearchOptions& options,
                                  const Progress& progress, std::stop_token stop)
{
    Check(targets, options);
    const SearchMatcher matcher(options);

    const qsizetype count = targets.size();
    std::vector<std::optional<Searched>> slots(static_cast<size_t>(count));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
    std::atomic<qsizetype> next{0};
    std::mutex progressGate;

    // At most four databases are opened, read and searched at once: four workers
    // take the targets in order, so the rest wait their turn without a connection.
    auto work = [&] {
        while (true) {
            const qsizetype index = next.fetch_add(1);
            if (index >= count)
                return;
            const SqlTarget& target = targets[index];
            try {
                ThrowIfStopped(stop);
                if (progress) {
                    std::lock_guard lock(progressGate);
                    ThrowIfStopped(stop);
                    progress(QStringLiteral("Searching ") + target.Database() + QStringLiteral(" on ") + target.Server());
                }
                slots[static_cast<size_t>(index)] = SearchOne(target, options, matcher, stop);
            } catch (...) {
                failures[static_cast<size_t>(index)] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        const qsizetype started = std::min<qsizetype>(DatabasesAtOnce, count);
        for (qsizetype i = 0; i < started; ++i)
            workers.emplace_back(work);
    }

    // Every database has ended; a real failure outranks a stop.
    std::exception_ptr canceled;
    for (const std::exception_ptr& failure : failures) {
        if (!failure)
            continue;
        try {
            std::rethrow_exception(failure);
        } catch (const OperationCanceled&) {
            if (!canceled)
                canceled = failure;
        } catch (...) {
            throw;
        }
    }
    if (canceled)
        std::rethrow_exception(canceled);

    QList<DatabaseSearch> databases;
    bool capped = false;
    for (std::optional<Searched>& searched : slots) {
        capped = capped || searched->Capped;
        databases.append(std::move(searched->Database));
    }
    return Trim(std::move(databases), options.MaxMatches, capped);
}

QFuture<SearchResult> TrawlService::SearchAsync(QList<SqlTarget> targets, SearchOptions options, Progress progress,
                                                std::stop_token stop)
{
    return Core::RunOnPool([this, targets = std::move(targets), options = std::move(options),
                            progress = std::move(progress), stop] { return Search(targets, options, progress, stop); });
}

TrawlService::Searched TrawlService::SearchOne(const SqlTarget& target, const SearchOptions& options,
                                               const SearchMatcher& matcher, std::stop_token stop)
{
    try {
        QList<SearchObject> objects;
        {
            std::unique_ptr<Tds::Connection> connection = sql_->Open(target, stop);
            try {
                objects = SearchCatalog::Read(*connection, stop);
            } catch (...) {
                CloseQuietly(*connection);
                throw;
            }
            CloseQuietly(*connection);
        }
        Trawler::Outcome outcome = Trawler::Search(objects, options, matcher);
        DatabaseSearch database{target, std::move(outcome.Matches), static_cast<qint32>(objects.size()),
                                std::move(outcome.Notes), std::nullopt};
        return {std::move(database), outcome.Capped};
    } catch (const SqlServerError& error) {
        return {DatabaseSearch{target, {}, 0, {}, Sql::SqlErrors::WithoutValues(error.Message())}, false};
    } catch (const InvalidOperationError& error) {
        return {DatabaseSearch{target, {}, 0, {}, error.Message()}, false};
    }
}

SearchResult TrawlService::Trim(QList<DatabaseSearch> databases, qint32 limit, bool capped)
{
    qsizetype left = limit < 0 ? 0 : limit;
    for (DatabaseSearch& database : databases) {
        if (left < database.Matches.size()) {
            database.Matches = database.Matches.first(left);
            capped = true;
        }
        left -= std::min(database.Matches.size(), left);
    }
    return SearchResult{std::move(databases), capped};
}

SearchScript TrawlService::Script(const SqlTarget& target, const QString& schema, const QString& name, SearchKind kind,
                                  const SearchOptions& options, std::stop_token stop)
{
    const SearchMatcher matcher(options);
    QString script = HasCode(kind) ? Definition(target, schema, name, stop)
                                   : Script(sql_->ReadSchema(target, stop), schema, name, kind);
    QList<ScriptLine> lines = Trawler::Lines(script, matcher);
    return SearchScript{std::move(script), std::move(lines)};
}

QFuture<SearchScript> TrawlService::ScriptAsync(SqlTarget target, QString schema, QString name, SearchKind kind,
                                                SearchOptions options, std::stop_token stop)
{
    return Core::RunOnPool([this, target = std::move(target), schema = std::move(schema), name = std::move(name), kind,
                            options = std::move(options), stop] { return Script(target, schema, name, kind, options, stop); });
}

QString TrawlService::Definition(const SqlTarget& target, const QString& schema, const QString& name,
                                 std::stop_token stop)
{
    std::unique_ptr<Tds::Connection> connection = sql_->Open(target, stop);
    std::optional<QString> script;
    try {
        const QList<Tds::Parameter> parameters{{QStringLiteral("@schema"), schema}, {QStringLiteral("@name"), name}};
        std::unique_ptr<Tds::DataReader> reader = connection->ExecuteRpc(
            QString::fromUtf16(DefinitionQuery), parameters, Tds::Connection::DefaultCommandTimeout, stop);
        if (reader->Read() && reader->FieldCount() > 0 && !reader->IsNull(0)) {
            const QVariant value = reader->GetValue(0);
            if (value.typeId() == QMetaType::QString)
                script = value.toString();
        }
        reader->Close();
    } catch (...) {
        CloseQuietly(*connection);
        throw;
    }
    CloseQuietly(*connection);
    if (!script)
        throw TrawlException(QStringLiteral("The code of ") + schema + u'.' + name
                             + QStringLiteral(" can not be read: it is not in the database, it is encrypted, or reading "
                                              "it needs VIEW DEFINITION."));
    return *script;
}

namespace {

template <typename Record>
const Record* FindNamed(const QList<Record>& records, const QString& schema, const QString& name)
{
    for (const Record& record : records)
        if (EqualsOrdinalIgnoreCase(record.Schema, schema) && EqualsOrdinalIgnoreCase(record.Name, name))
            return &record;
    return nullptr;
}

}

QString TrawlService::Script(const Sql::Schema::DatabaseSchema& snapshot, const QString& schema, const QString& name,
                             SearchKind kind)
{
    const std::optional<QString> collation = snapshot.Properties.Collation;
    switch (kind) {
    case SearchKind::Table:
        if (const auto* table = FindNamed(snapshot.Tables, schema, name))
            return Sql::Schema::TableScript::Create(*table, collation);
        break;
    case SearchKind::Synonym:
        if (const auto* synonym = FindNamed(snapshot.Synonyms, schema, name))
            return Sql::Schema::ObjectScript::Synonym(*synonym);
        break;
    case SearchKind::Sequence:
        if (const auto* sequence = FindNamed(snapshot.Sequences, schema, name))
            return Sql::Schema::ObjectScript::Sequence(*sequence);
        break;
    default:
        if (const auto* type = FindNamed(snapshot.UserTypes, schema, name))
            return Sql::Schema::ObjectScript::Type(*type, collation);
        break;
    }
    Missing(schema, name);
}

void TrawlService::Missing(const QString& schema, const QString& name)
{
    throw TrawlException(schema + u'.' + name + QStringLiteral(" is not in the database any more. Search again."));
}

}
