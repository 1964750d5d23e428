// bench-search [--scale F] [--objects N] [--code-mb M] [--text T] [--runs R]
//
// Four databases of generated T-SQL (by default 25,000 objects and 250 MB of
// code each) are served by the TDS test server from a child process. The whole
// search, as the program runs it (connect, sign in, read the catalog over TLS,
// match), is timed over one database and over all four at once, and the figures
// are printed as a table. It measures only; it exits non-zero when it cannot
// measure (the server does not start, a database fails or is read in part).

#include "BenchOptions.h"
#include "ProcessStats.h"
#include "SearchRun.h"
#include "ServerProcess.h"
#include "ResultTable.h"

#include "foundation/Error.h"
#include "platform/tds/Connection.h"
#include "search/SearchCatalog.h"
#include "search/SearchMatcher.h"
#include "search/TrawlService.h"
#include "search/Trawler.h"
#include "sql/SqlPasswords.h"
#include "sql/SqlService.h"
#include "support/secrets/MemorySecretStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace Quillfen;
using namespace Quillfen::Bench;

namespace {

QString ThrowAwayPassword()
{
    std::random_device device;
    return QStringLiteral("Bench-%1-%2!").arg(device(), 8, 16, QLatin1Char('0')).arg(device(), 8, 16, QLatin1Char('0'));
}

// The run with the median wall time.
SearchFigures Median(QList<SearchFigures> runs)
{
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.WallSeconds < b.WallSeconds; });
    return runs[runs.size() / 2];
}

struct Split {
    double ReadSeconds = 0;
    double MatchSeconds = 0;
};

// One database again, in the search's two halves: connecting and reading the
// catalog, then matching the catalog in memory.
Split TimeHalves(Sql::ISqlService& sql, const Sql::SqlTarget& target, const Trawl::SearchOptions& options)
{
    using Clock = std::chrono::steady_clock;
    std::stop_source stop;
    const auto started = Clock::now();
    QList<Trawl::SearchObject> objects;
    {
        std::unique_ptr<Tds::Connection> connection = sql.Open(target, stop.get_token());
        objects = Trawl::SearchCatalog::Read(*connection, stop.get_token());
        connection->Close();
    }
    const auto read = Clock::now();
    const Trawl::SearchMatcher matcher(options);
    [[maybe_unused]] const Trawl::Trawler::Outcome outcome = Trawl::Trawler::Search(objects, options, matcher);
    const auto matched = Clock::now();
    return Split{std::chrono::duration<double>(read - started).count(),
                 std::chrono::duration<double>(matched - read).count()};
}

}

int main(int argc, char** argv)
{
    BenchOptions options;
    try {
        options = BenchOptions::Parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-search: %s\n\n%s", e.what(), BenchOptions::Usage());
        return 2;
    }
    if (options.Help) {
        std::fputs(BenchOptions::Usage(), stdout);
        return 0;
    }

    try {
        ServerPlan plan;
        plan.Databases = {QStringLiteral("Bench1"), QStringLiteral("Bench2"), QStringLiteral("Bench3"),
                          QStringLiteral("Bench4")};
        plan.Size = options.Size;
        plan.UserName = QStringLiteral("bench");
        plan.Password = ThrowAwayPassword();

        double load[1] = {-1};
        ::getloadavg(load, 1);
        std::printf("bench-search: generating 4 databases of %s objects and %.1f MB of code each...\n",
                    ResultTable::Grouped(options.Size.Objects).constData(), double(options.Size.CodeBytes) / 1e6);
        std::fflush(stdout);
        // Forks: no thread may exist in this process yet.
        const std::unique_ptr<ServerProcess> server = ServerProcess::Start(plan);

        QCoreApplication application(argc, argv);
        const QString serverName = QStringLiteral("127.0.0.1,%1").arg(server->Port());
        Sql::SqlPasswords passwords(std::make_shared<Testing::MemorySecretStore>());
        passwords.Set(serverName, plan.UserName, plan.Password, false);
        Sql::SqlServiceOptions sqlOptions;
        sqlOptions.Hooks.ExtraCaFile = server->CaFile();
        auto sql = std::make_shared<Sql::SqlService>(nullptr, &passwords, sqlOptions);
        Trawl::TrawlService service(sql);

        QList<Sql::SqlTarget> targets;
        for (const QString& database : plan.Databases)
            targets.append(Sql::SqlTarget(serverName, database, Sql::SqlSignIn::SqlLogin, false, plan.UserName));
        Trawl::SearchOptions search;
        search.Text = options.Text;

        ResultTable table(options, load[0], server->GenerateSeconds(), ProcessStats::ResidentBytes());
        SearchRun run(service, server->Pid());
        QList<SearchFigures> one;
        QList<SearchFigures> four;
        for (int r = 0; r < options.Runs; ++r)
            one.append(run.Time(targets.first(1), search, server->Figures()[0].Objects));
        for (int r = 0; r < options.Runs; ++r) {
            std::int64_t objects = 0;
            for (const CatalogFigures& figures : server->Figures())
                objects += figures.Objects;
            four.append(run.Time(targets, search, objects));
        }
        const Split split = TimeHalves(*sql, targets.first(), search);

        table.AddRow(QStringLiteral("one database"), server->Figures().first(1), Median(one));
        table.AddRow(QStringLiteral("four at once"), server->Figures(), Median(four));
        table.SetSplit(split.ReadSeconds, split.MatchSeconds);
        table.Print();
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "bench-search: %s\n", MessageOf(e).toLocal8Bit().constData());
        return 1;
    }
}
