#include "sql/Schema/SchemaReader.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "sql/Schema/Detail/Catalog.h"
#include "sql/Schema/Detail/CatalogRowReaders.h"
#include "sql/Schema/SchemaBatches.h"

#include <memory>

namespace Quillfen::Sql::Schema {

namespace {

constexpr int ResultSetCount = 24;

ServerInfo ReadServerRows(Tds::DataReader& reader, const QString& dataSource, std::stop_token stop, bool& found)
{
    ThrowIfStopped(stop);
    found = reader.Read();
    if (!found)
        return {};
    ServerInfo info;
    info.Name = reader.GetStringOrNull(0).value_or(dataSource);
    info.ProductVersion = reader.GetStringOrNull(1).value_or(QString());
    info.ProductLevel = reader.GetStringOrNull(2);
    info.UpdateLevel = reader.GetStringOrNull(3);
    info.Edition = reader.GetStringOrNull(4);
    info.EngineEdition = reader.IsNull(5) ? 0 : reader.GetInt32(5);
    info.Collation = reader.GetStringOrNull(6);
    QList<ServerSetting> settings;
    SchemaReader::ReadNext(
        reader,
        [&] { settings.append(ServerSetting{reader.GetString(0), reader.GetStringOrNull(1).value_or(QString())}); },
        stop);
    info.Settings = settings;
    return info;
}

}

void SchemaReader::ReadRows(Tds::DataReader& reader, const std::function<void()>& rowAction, std::stop_token stop)
{
    for (;;) {
        ThrowIfStopped(stop);
        if (!reader.Read())
            return;
        rowAction();
    }
}

void SchemaReader::ReadNext(Tds::DataReader& reader, const std::function<void()>& rowAction, std::stop_token stop)
{
    ThrowIfStopped(stop);
    if (!reader.NextResult())
        throw InvalidOperationError(QStringLiteral("The catalog query returned fewer result sets than expected."));
    ReadRows(reader, rowAction, stop);
}

std::optional<ServerInfo> SchemaReader::ReadServer(Tds::Connection& connection, const QString& dataSource,
                                                   std::stop_token stop)
{
    try {
        std::unique_ptr<Tds::DataReader> reader = connection.ExecuteBatch(SchemaBatches::Server(), CommandTimeout, stop);
        bool found = false;
        ServerInfo info = ReadServerRows(*reader, dataSource, stop, found);
        // Drains what is left so that the catalog batch can follow on this connection.
        reader->Close();
        if (!found)
            return std::nullopt;
        return info;
    } catch (const SqlServerError&) {
        ThrowIfStopped(stop);
        return std::nullopt;
    } catch (const InvalidOperationError&) {
        ThrowIfStopped(stop);
        return std::nullopt;
    }
}

DatabaseSchema SchemaReader::Read(Tds::Connection& connection, const QString& dataSource, std::stop_token stop)
{
    std::optional<ServerInfo> server = ReadServer(connection, dataSource, stop);
    Detail::Catalog catalog;
    {
        std::unique_ptr<Tds::DataReader> reader = connection.ExecuteBatch(SchemaBatches::Catalog(), CommandTimeout, stop);
        const QList<std::function<void()>> rowReaders = Detail::CatalogRowReaders::Make(*reader, catalog);
        Q_ASSERT(rowReaders.size() == ResultSetCount);
        ReadRows(*reader, rowReaders[0], stop);
        for (int set = 1; set < ResultSetCount; ++set)
            ReadNext(*reader, rowReaders[set], stop);
        reader->Close();
    }
    return catalog.Build(dataSource).WithServerInfo(std::move(server));
}

QFuture<DatabaseSchema> SchemaReader::ReadAsync(Tds::Connection& connection, QString dataSource, std::stop_token stop)
{
    Tds::Connection* target = &connection;
    return Core::RunOnPool([target, dataSource = std::move(dataSource), stop]() {
        return Read(*target, dataSource, stop);
    });
}

}
