#pragma once

#include "platform/tds/Connection.h"
#include "platform/tds/DataReader.h"
#include "sql/Schema/DatabaseSchema.h"
#include "sql/Schema/ServerInfo.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace Quillfen::Sql::Schema {

// Reads the whole catalog of the connection's current database in one command of
// 24 result sets, after a short best-effort batch about the server. Stateless: any
// number of reads may run at once, each on its own connection. The connection
// stays open and belongs to the caller.
class SchemaReader {
public:
    static constexpr std::chrono::seconds CommandTimeout{300};

    // dataSource is the server as the connection names it (the target's server),
    // which becomes the schema's Server and the server's name when it reports none.
    static DatabaseSchema Read(Tds::Connection& connection, const QString& dataSource, std::stop_token stop);
    // Read on the I/O pool. The connection must outlive the future.
    static QFuture<DatabaseSchema> ReadAsync(Tds::Connection& connection, QString dataSource, std::stop_token stop);

    // Runs the action once per row of the reader's current result set.
    static void ReadRows(Tds::DataReader& reader, const std::function<void()>& rowAction, std::stop_token stop);
    // Moves to the next result set, raising InvalidOperationError when there is
    // none, then reads it as ReadRows does.
    static void ReadNext(Tds::DataReader& reader, const std::function<void()>& rowAction, std::stop_token stop);

    // The server batch. Server errors and invalid-operation errors give nothing
    // and leave the connection ready for the next command; a stop always raises.
    static std::optional<Quillfen::Sql::Schema::ServerInfo> ReadServer(Tds::Connection& connection,
                                                                       const QString& dataSource,
                                                                       std::stop_token stop);
};

}
