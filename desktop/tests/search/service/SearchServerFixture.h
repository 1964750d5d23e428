#pragma once

#include "platform/tds/Connection.h"
#include "search/TrawlService.h"
#include "support/sql/SqlServerFixture.h"

#include <atomic>
#include <memory>

namespace Quillfen::Trawl::Testing {

namespace Server = Quillfen::Testing::Tds;

// A real SQL service that also counts the connections open at any moment.
class CountingSqlService : public Sql::ISqlService {
public:
    explicit CountingSqlService(std::shared_ptr<Sql::SqlService> inner) : inner_(std::move(inner)) {}

    QList<Sql::SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>& tenantId, std::stop_token stop) override
    {
        return inner_->GetAzureDatabases(tenantId, stop);
    }
    QStringList GetServerDatabases(const Sql::SqlTarget& target, std::stop_token stop) override
    {
        return inner_->GetServerDatabases(target, stop);
    }
    Sql::SqlConnectionReport Test(const Sql::SqlTarget& target, std::stop_token stop) override
    {
        return inner_->Test(target, stop);
    }
    std::unique_ptr<Tds::Connection> Open(const Sql::SqlTarget& target, std::stop_token stop) override;
    Sql::Schema::DatabaseSchema ReadSchema(const Sql::SqlTarget& target, std::stop_token stop) override
    {
        return inner_->ReadSchema(target, stop);
    }

    int Open() const { return open_; }
    int MostOpen() const { return mostOpen_; }
    int Opened() const { return opened_; }

private:
    friend class CountedConnection;
    std::shared_ptr<Sql::SqlService> inner_;
    std::atomic<int> open_{0};
    std::atomic<int> mostOpen_{0};
    std::atomic<int> opened_{0};
};

// A test server with one SQL login and six databases, and a search service over it.
class SearchServerFixture : public Quillfen::Testing::SqlServerFixture {
protected:
    static constexpr const char* User = "finder";
    static constexpr const char* Password = "Pa55-word!";

    void SetUp() override;

    // The SQL service that the search service goes through.
    CountingSqlService& Connections() { return *connections_; }
    TrawlService& Service() { return *service_; }

    // The databases of the fixture: "Db1" to "Db6", each with a table "Orders<n>"
    // holding a column "CustomerId", a procedure "GetCustomer<n>" whose code
    // mentions Customer twice on line 2, and a type "Phone".
    static Server::FixtureCatalog Catalog();

private:
    std::shared_ptr<CountingSqlService> connections_;
    std::unique_ptr<TrawlService> service_;
};

}
