#pragma once

#include "support/tds/TdsTestServer.h"

#include <optional>

namespace Quillfen::Testing::Tds {

// The schema reader's two batches (the server information, then the 24
// result sets of the catalog), answered from the fixture catalog; nothing
// when the request is neither. Catalog parts the fixture does not describe
// (indexes, keys, permissions, ...) come back as empty result sets of the
// right shape, so that later fixtures can fill them in.
std::optional<CannedReply> AnswerSchemaQuery(const ReceivedRequest& request,
                                             std::shared_ptr<const FixtureCatalog> catalog,
                                             const QString& database,
                                             const QString& login);

}
