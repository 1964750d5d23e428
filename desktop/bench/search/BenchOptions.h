#pragma once

#include "BenchCatalog.h"

#include <QString>

namespace Quillfen::Bench {

// The command line of bench-search.
struct BenchOptions {
    CatalogSize Size;
    // Literal text, matched in names, column names and code of every kind.
    QString Text = QStringLiteral("StockMovement");
    // Each search is run this many times; the run with the median time is shown.
    int Runs = 1;
    bool Help = false;

    // Throws std::invalid_argument naming the argument that is wrong.
    static BenchOptions Parse(int argc, char** argv);
    static const char* Usage();
};

}
