#pragma once

#include "core/Identity/ISecretStore.h"
#include "sql/SqlPasswords.h"
#include "sql/SqlService.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>
#include <mutex>

namespace Quillfen::Sql::Testing {

namespace Server = Quillfen::Testing::Tds;

// Secrets in memory: these tests are about the catalog, not the secret store.
class InMemorySecrets : public Core::Identity::ISecretStore {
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

// The test server answering from the schema fixture file (the database
// "Warehouse"), and a real SQL service over the TDS client.
class SchemaServerFixture : public ::testing::Test {
protected:
    static constexpr const char* User = "reader";
    static constexpr const char* Password = "Re4der-pass!";

    void SetUp() override;

    static Server::FixtureCatalog FixtureFile();
    // Serves the catalog from now on.
    void Serve(Server::FixtureCatalog catalog);

    SqlTarget Warehouse() const;
    Server::TdsTestServer& TestServer() { return *server_; }
    SqlService& Sql() { return *sql_; }
    std::shared_ptr<const Server::FixtureCatalog> Served() const { return served_; }

private:
    std::shared_ptr<InMemorySecrets> store_;
    std::unique_ptr<SqlPasswords> passwords_;
    std::unique_ptr<Server::TdsTestServer> server_;
    std::unique_ptr<SqlService> sql_;
    std::shared_ptr<const Server::FixtureCatalog> served_;
};

}
