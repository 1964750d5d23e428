#include "SearchRun.h"

#include "ProcessStats.h"
#include "foundation/IoPool.h"

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <stop_token>

namespace Quillfen::Bench {

SearchFigures SearchRun::Time(const QList<Sql::SqlTarget>& targets, const Trawl::SearchOptions& options,
                              std::int64_t expectedObjects)
{
    // What an earlier run left in the allocator's free lists must not count
    // as this run's peak.
    ::malloc_trim(0);
    const bool peakReset = ProcessStats::ResetPeak();
    std::stop_source stop;
    const double clientCpu = ProcessStats::CpuSeconds(::getpid());
    const double serverCpu = ProcessStats::CpuSeconds(serverPid_);
    const auto started = std::chrono::steady_clock::now();

    Trawl::SearchResult result = Core::Await(service_.SearchAsync(targets, options, {}, stop.get_token()));

    SearchFigures figures;
    figures.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    figures.ClientCpuSeconds = ProcessStats::CpuSeconds(::getpid()) - clientCpu;
    figures.ServerCpuSeconds = ProcessStats::CpuSeconds(serverPid_) - serverCpu;
    figures.PeakResidentBytes = ProcessStats::PeakResidentBytes();
    figures.PeakSinceStart = !peakReset;
    figures.Matches = result.Matches();
    figures.Capped = result.Capped;
    for (const Trawl::DatabaseSearch& database : result.Databases) {
        if (database.Error)
            throw std::runtime_error("searching " + database.Target.Database().toStdString()
                                     + " failed: " + database.Error->toStdString());
        figures.ObjectsRead += database.Objects;
    }
    if (figures.ObjectsRead != expectedObjects)
        throw std::runtime_error("the search read " + std::to_string(figures.ObjectsRead) + " objects, not the "
                                 + std::to_string(expectedObjects) + " the server holds");
    return figures;
}

}
