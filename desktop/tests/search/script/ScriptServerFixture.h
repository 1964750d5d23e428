#pragma once

#include "core/Identity/ISecretStore.h"
#include "search/TrawlService.h"
#include "sql/SqlPasswords.h"
#include "sql/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>
#include <mutex>

namespace Quillfen::Trawl::Testing {

namespace Server = Quillfen::Testing::Tds;

// Secrets in memory: these tests care about scripts, not where passwords live.
class MemorySecrets : public Core::Identity::ISecretStore {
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

// A test server holding the database "Shop" and a search service over it.
class ScriptServerFixture : public ::testing::Test {
protected:
    void SetUp() override;

    Sql::SqlTarget Shop() const;
    Server::TdsTestServer& TestServer() { return *server_; }
    TrawlService& Service() { return *service_; }

    // "Shop": the table dbo.Orders, the procedure dbo.GetOrders (three lines, two of
    // them naming Customer, with characters outside ASCII), the encrypted view
    // dbo.Hidden, the synonym dbo.OrdersLink, the sequence dbo.OrderNumbers, the
    // type dbo.Phone, and a procedure whose schema and name hold "]", "'" and "; --".
    static Server::FixtureCatalog Catalog();
    static QString GetOrdersCode();
    static QString OddSchema();
    static QString OddName();

private:
    std::shared_ptr<MemorySecrets> store_;
    std::unique_ptr<Sql::SqlPasswords> passwords_;
    std::unique_ptr<Server::TdsTestServer> server_;
    std::unique_ptr<TrawlService> service_;
};

}
