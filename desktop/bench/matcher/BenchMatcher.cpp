// Times the search matcher over every line of generated T-SQL code, as a search
// runs it over the code of a database.
//
//   bench-matcher [megabytes of code, default 20] [threads, default 1]

#include "TsqlGenerator.h"

#include "foundation/LineSplitter.h"
#include "search/SearchMatcher.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Quillfen;
using namespace Quillfen::Trawl;

namespace {

struct Search {
    const char* label;
    SearchOptions options;
};

struct Timing {
    double seconds = 0;
    long long spans = 0;
};

// Runs Find over every line, the lines shared out in contiguous runs over the
// threads, as the databases of a search share the matcher.
Timing RunOnce(const SearchMatcher& matcher, const QList<QStringView>& lines, int threads)
{
    std::atomic<long long> spans = 0;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    const qsizetype share = (lines.size() + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            long long found = 0;
            const qsizetype end = std::min(lines.size(), (t + 1) * share);
            for (qsizetype i = t * share; i < end; ++i)
                found += matcher.Find(lines[i]).size();
            spans += found;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return Timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), spans.load()};
}

}

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench-matcher [megabytes of code] [threads]\n");
        return 2;
    }

    const QString code = Bench::TsqlGenerator().Generate(static_cast<qsizetype>(megabytes * 1'000'000));
    const QList<QStringView> lines = SplitLineViews(code);
    qsizetype characters = 0;
    for (const QStringView line : lines)
        characters += line.size();
    std::printf("%lld lines, %.1f MB of code (ASCII, one byte per character), %d thread(s), best of 3\n\n",
                static_cast<long long>(lines.size()), characters / 1e6, threads);

    const Search searches[] = {
        {"literal        CustomerId", SearchOptions{.Text = QStringLiteral("CustomerId")}},
        {"literal absent NoSuchName", SearchOptions{.Text = QStringLiteral("NoSuchName")}},
        {"whole word     Total", SearchOptions{.Text = QStringLiteral("Total"), .WholeWord = true}},
        {"match case     #Work", SearchOptions{.Text = QStringLiteral("#Work"), .MatchCase = true}},
        {"wildcard       Cust*Id", SearchOptions{.Text = QStringLiteral("Cust*Id"), .Wildcards = true}},
        {"wildcard       select*from", SearchOptions{.Text = QStringLiteral("select*from"), .Wildcards = true}},
    };

    std::printf("%-34s %14s %10s %12s\n", "search", "lines/s", "MB/s", "matches");
    for (const Search& search : searches) {
        const SearchMatcher matcher(search.options);
        RunOnce(matcher, lines, threads);
        Timing best = RunOnce(matcher, lines, threads);
        for (int round = 0; round < 2; ++round) {
            const Timing timing = RunOnce(matcher, lines, threads);
            if (timing.seconds < best.seconds)
                best = timing;
        }
        std::printf("%-34s %14.0f %10.1f %12lld\n", search.label, lines.size() / best.seconds,
                    characters / 1e6 / best.seconds, best.spans);
    }
    return 0;
}
