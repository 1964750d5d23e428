#pragma once

#include "search/SearchKind.h"
#include "search/SearchObject.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace Quillfen::Tds {
class Connection;
}

namespace Quillfen::Trawl {

// Reads everything of one database that a search looks at, in one batch of three
// result sets: the user objects with their code, the columns of tables and views,
// and the user-defined types.
class SearchCatalog {
public:
    // The objects of the database behind an open connection: first the objects in
    // the server's order (schema, then name), then the user-defined types. The
    // connection stays the caller's; a failure passes out unchanged and nothing
    // partial is given.
    static QList<SearchObject> Read(Tds::Connection& connection, std::stop_token stop);
    // Read on the I/O pool. The connection must outlive the future.
    static QFuture<QList<SearchObject>> ReadAsync(Tds::Connection& connection, std::stop_token stop);

    // The kind of a catalog type code (trailing blanks already removed); codes the
    // table does not name, and none, are functions.
    static SearchKind Kind(const std::optional<QString>& typeCode);

    // The batch, its lines joined by CR LF.
    static const QString& Batch();
};

}
