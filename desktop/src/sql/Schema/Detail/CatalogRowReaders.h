#pragma once

#include "platform/tds/DataReader.h"
#include "sql/Schema/DatabaseOption.h"
#include "sql/Schema/Detail/Catalog.h"

#include <QList>

#include <functional>
#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// How each row of the 24 result sets of the catalog batch is read, by column
// position, and handed to the catalog. Required columns are read without a NULL
// test, so a NULL there ends the read with the client's NullValueError.
class CatalogRowReaders {
public:
    // The 24 row readers of one read, in result-set order; each reads the row the
    // data reader stands on.
    static QList<std::function<void()>> Make(Tds::DataReader& reader, Catalog& catalog);

    // The 27 database options of result set 1, an option with a NULL column left out.
    static QList<DatabaseOption> ReadOptions(const Tds::DataReader& reader);
    static TableRow ReadTable(const Tds::DataReader& reader);
    static ColumnRow ReadColumn(const Tds::DataReader& reader);
    // Megabytes of a size in 8-KB pages; nothing for a negative (unlimited) size.
    static std::optional<qint64> ToMaxSize(qint64 pages);
};

}
