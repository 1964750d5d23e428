#pragma once

#include "support/tds/FixtureCatalog.h"

#include <cstdint>

namespace Quillfen::Bench {

// The size of one generated database.
struct CatalogSize {
    std::int64_t Objects = 25'000;
    // Bytes of module code as the server stores it (nvarchar: two per character).
    std::int64_t CodeBytes = 250'000'000;
};

// What a generated database holds, as the client will hold it after reading.
struct CatalogFigures {
    std::int64_t Objects = 0;
    std::int64_t CodeBytes = 0;
    // Every text of the catalog (names, columns, code) in UTF-16 bytes.
    std::int64_t TextBytes = 0;
};

// Builds a database of tables with columns and of procedures, views, functions
// and triggers whose code is realistic T-SQL, the same for the same seed.
class BenchCatalog {
public:
    static Testing::Tds::FixtureDatabase Build(const QString& name, int databaseId, CatalogSize size,
                                               std::uint32_t seed);
    static CatalogFigures Measure(const Testing::Tds::FixtureDatabase& database);
};

}
