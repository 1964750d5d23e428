#pragma once

#include "search/SearchOptions.h"
#include "search/TrawlService.h"
#include "sql/SqlTarget.h"

#include <QList>

#include <sys/types.h>

#include <cstdint>

namespace Quillfen::Bench {

// The figures of one timed search.
struct SearchFigures {
    double WallSeconds = 0;
    double ClientCpuSeconds = 0;
    double ServerCpuSeconds = 0;
    std::int64_t PeakResidentBytes = -1;
    // The kernel could not start the peak over: it counts from the process's start.
    bool PeakSinceStart = false;
    std::int64_t ObjectsRead = 0;
    std::int64_t Matches = 0;
    bool Capped = false;
};

// Times whole searches through the search engine's own entry point, as the
// program starts them, and checks that every database was searched in full.
class SearchRun {
public:
    SearchRun(Trawl::TrawlService& service, pid_t serverPid) : service_(service), serverPid_(serverPid) {}

    // Throws std::runtime_error when a database failed or was read only in part.
    SearchFigures Time(const QList<Sql::SqlTarget>& targets, const Trawl::SearchOptions& options,
                       std::int64_t expectedObjects);

private:
    Trawl::TrawlService& service_;
    pid_t serverPid_;
};

}
