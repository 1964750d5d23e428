#pragma once

#include "platform/tds/Connection.h"
#include "search/TrawlService.h"
#include "sql/SqlPasswords.h"
#include "sql/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include "core/Identity/ISecretStore.h"

#include <gtest/gtest.h>

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

namespace Quillfen::Trawl::Testing {

namespace Server = Quillfen::Testing::Tds;

// Secrets kept in memory: the search tests care what SqlPasswords asks of its
// store, not how the store keeps it.
class MemorySecretStore : public Core::Identity::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) override
    {
        std::lock_guard lock(lock_);
        return values_.contains(name) ? std::optional<QString>(values_.value(name)) : std::nullopt;
    }
    void Set(const QString& name, const QString& value) override
    {
        std::lock_guard lock(lock_);
        values_.insert(name, value);
    }
    bool Remove(const QString& name) override
    {
        std::lock_guard lock(lock_);
        return values_.remove(name) > 0;
    }

private:
    std::mutex lock_;
    QHash<QString, QString> values_;
};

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
class SearchServerFixture : public ::testing::Test {
protected:
    static constexpr const char* User = "finder";
    static constexpr const char* Password = "Pa55-word!";

    void SetUp() override;

    // A SQL-login target of the test server.
    Sql::SqlTarget Target(const QString& database) const;
    QString ServerName() const;

    Server::TdsTestServer& TestServer() { return *server_; }
    Sql::SqlPasswords& Passwords() { return *passwords_; }
    MemorySecretStore& Store() { return *store_; }
    CountingSqlService& Sql() { return *sql_; }
    TrawlService& Service() { return *service_; }

    // The databases of the fixture: "Db1" to "Db6", each with a table "Orders<n>"
    // holding a column "CustomerId", a procedure "GetCustomer<n>" whose code
    // mentions Customer twice on line 2, and a type "Phone".
    static Server::FixtureCatalog Catalog();

private:
    std::shared_ptr<MemorySecretStore> store_;
    std::unique_ptr<Sql::SqlPasswords> passwords_;
    std::unique_ptr<Server::TdsTestServer> server_;
    std::shared_ptr<CountingSqlService> sql_;
    std::unique_ptr<TrawlService> service_;
};

}
