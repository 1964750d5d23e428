#pragma once

#include "support/tds/TdsTestServer.h"

#include <optional>

namespace Quillfen::Testing::Tds {

// The schema reader's two batches (the server information, then the 24
// result sets of the catalog), answered from the fixture catalog; nothing
// when the request is neither. Rows are made from the fixture's objects and
// types; a database's "schemaRows" lists the rows of any result set in full
// instead (indexes, keys, graph tables, principals, ...). Catalog parts the
// fixture does not describe come back as empty result sets of the right shape.
// As SQL Server does, a server without sys.edge_constraints fails a batch that
// names it unguarded, and Azure SQL Database one that asks for logins unguarded.
std::optional<CannedReply> AnswerSchemaQuery(const ReceivedRequest& request,
                                             std::shared_ptr<const FixtureCatalog> catalog,
                                             const QString& database,
                                             const QString& login);

}
