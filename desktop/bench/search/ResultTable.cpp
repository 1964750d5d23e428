#include "ResultTable.h"

#include <QLocale>

#include <cstdio>
#include <thread>

namespace Quillfen::Bench {

namespace {

double Megabytes(std::int64_t bytes)
{
    return double(bytes) / 1e6;
}

}

QByteArray ResultTable::Grouped(std::int64_t value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qint64(value)).toUtf8();
}

void ResultTable::AddRow(const QString& label, const QList<CatalogFigures>& catalogs, const SearchFigures& figures)
{
    Row row{label, 0, 0, 0, figures};
    for (const CatalogFigures& catalog : catalogs) {
        row.Objects += catalog.Objects;
        row.CodeBytes += catalog.CodeBytes;
        row.TextBytes += catalog.TextBytes;
    }
    rows_.append(row);
}

void ResultTable::SetSplit(double readSeconds, double matchSeconds)
{
    readSeconds_ = readSeconds;
    matchSeconds_ = matchSeconds;
}

void ResultTable::Print() const
{
    std::printf("\nsearch for \"%s\" (literal; names, column names and code of every kind), %d run%s each%s\n",
                options_.Text.toLocal8Bit().constData(), options_.Runs, options_.Runs == 1 ? "" : "s",
                options_.Runs == 1 ? "" : ", the median run shown");
    std::printf("%u processor threads, load average %.2f before the benchmark started\n",
                std::thread::hardware_concurrency(), loadAtStart_);
    std::printf("catalogs generated in the server process in %.1f s, before any timing; "
                "code MB counts UTF-16 bytes as nvarchar stores them\n\n",
                generateSeconds_);
    std::printf("%-13s %9s %9s %8s %10s %9s %7s %7s %8s %9s %8s\n", "search", "objects", "code MB", "wall s",
                "objects/s", "code MB/s", "cpu s", "server", "peak MB", "catalog", "matches");
    std::printf("%-13s %9s %9s %8s %10s %9s %7s %7s %8s %9s %8s\n", "", "", "", "", "", "", "client", "cpu s",
                "resident", "text MB", "kept");
    for (const Row& row : rows_) {
        const SearchFigures& f = row.Figures;
        std::printf("%-13s %9s %9.1f %8.2f %10s %9.1f %7.2f %7.2f %8.0f %9.1f %7s%s\n",
                    row.Label.toLocal8Bit().constData(), Grouped(row.Objects).constData(), Megabytes(row.CodeBytes),
                    f.WallSeconds, Grouped(std::int64_t(double(row.Objects) / f.WallSeconds)).constData(),
                    Megabytes(row.CodeBytes) / f.WallSeconds, f.ClientCpuSeconds, f.ServerCpuSeconds,
                    Megabytes(f.PeakResidentBytes), Megabytes(row.TextBytes), Grouped(f.Matches).constData(),
                    f.Capped ? "+" : " ");
    }
    std::printf("\n");
    for (const Row& row : rows_)
        if (row.Figures.PeakSinceStart)
            std::printf("(%s: the kernel could not restart the peak, so it is the peak since the start)\n",
                        row.Label.toLocal8Bit().constData());
    if (rows_.size() == 2 && rows_[0].Figures.WallSeconds > 0) {
        std::printf("four at once took %.2f times the wall time of one (4.00 would mean no overlap at all)\n",
                    rows_[1].Figures.WallSeconds / rows_[0].Figures.WallSeconds);
    }
    std::printf("resident memory before searching: %.0f MB; peak above it per MB of catalog text held:", Megabytes(baseline_));
    for (const Row& row : rows_) {
        if (row.Figures.PeakResidentBytes < 0 || row.TextBytes <= 0)
            std::printf(" %s n/a;", row.Label.toLocal8Bit().constData());
        else
            std::printf(" %s %.2f;", row.Label.toLocal8Bit().constData(),
                        double(row.Figures.PeakResidentBytes - baseline_) / double(row.TextBytes));
    }
    std::printf("\n");
    if (readSeconds_ + matchSeconds_ > 0)
        std::printf("one database in two halves: connect and read the catalog %.2f s, match in memory %.2f s\n",
                    readSeconds_, matchSeconds_);
}

}
