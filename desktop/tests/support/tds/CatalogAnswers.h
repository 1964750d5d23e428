#pragma once

#include "support/tds/TdsTestServer.h"

#include <optional>

namespace Quillfen::Testing::Tds {

// The program's own catalog queries, answered from the fixture catalog of
// the session's database; nothing when the request is not one of them.
std::optional<CannedReply> AnswerFromCatalog(const ReceivedRequest& request,
                                             std::shared_ptr<const FixtureCatalog> catalog,
                                             const QString& database,
                                             const QString& login);

// The batch the search sends to read one database's catalog, as the server
// expects its text.
QString SearchCatalogBatch();

// The query that reads one object's code, sent through sp_executesql with
// the text parameters @schema and @name.
QString ObjectDefinitionQuery();

}
