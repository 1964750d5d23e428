#pragma once

#include "BenchCatalog.h"
#include "BenchOptions.h"
#include "SearchRun.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace Quillfen::Bench {

// The benchmark's printed report: a short table with a few lines under it.
class ResultTable {
public:
    // loadAtStart: the one-minute load average before the benchmark began, as
    // other work on the machine slows every figure.
    ResultTable(BenchOptions options, double loadAtStart, double generateSeconds, std::int64_t baselineResidentBytes)
        : options_(std::move(options)), loadAtStart_(loadAtStart), generateSeconds_(generateSeconds),
          baseline_(baselineResidentBytes)
    {
    }

    void AddRow(const QString& label, const QList<CatalogFigures>& catalogs, const SearchFigures& figures);
    void SetSplit(double readSeconds, double matchSeconds);
    void Print() const;

    // 25000 as "25,000".
    static QByteArray Grouped(std::int64_t value);

private:
    struct Row {
        QString Label;
        std::int64_t Objects = 0;
        std::int64_t CodeBytes = 0;
        std::int64_t TextBytes = 0;
        SearchFigures Figures;
    };

    BenchOptions options_;
    double loadAtStart_;
    double generateSeconds_;
    std::int64_t baseline_;
    QList<Row> rows_;
    double readSeconds_ = 0;
    double matchSeconds_ = 0;
};

}
