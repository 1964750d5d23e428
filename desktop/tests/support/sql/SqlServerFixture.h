#pragma once

#include "sql/SqlPasswords.h"
#include "sql/SqlService.h"
#include "sql/SqlTarget.h"
#include "support/secrets/MemorySecretStore.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Quillfen::Testing {

// The TDS test server on loopback accepting one SQL login, and a real SQL service
// over our TDS client that knows the login's password and trusts the server's
// test certificate. The password lives in a store in memory, never in the
// user's keyring.
class SqlServerFixture : public ::testing::Test {
protected:
    // Starts the server answering from the catalog. With remember, the password
    // is also written to the store, as when the user asks to remember it.
    void StartServer(const QString& user, const QString& password, Tds::FixtureCatalog catalog, bool remember = false);

    // "127.0.0.1,<port>", as a user would type the server.
    QString ServerName() const;
    // A SQL-login target of the server for the login that StartServer was given.
    Sql::SqlTarget Login(const QString& database) const;
    // The same for another user name, or none.
    Sql::SqlTarget Login(const QString& database, std::optional<QString> user) const;

    Tds::TdsTestServer& TestServer() { return *server_; }
    MemorySecretStore& Store() { return *store_; }
    Sql::SqlPasswords& Passwords() { return *passwords_; }
    Sql::SqlService& Sql() { return *sql_; }
    // The same service, for the layers that a fixture builds over it.
    std::shared_ptr<Sql::SqlService> SharedSql() const { return sql_; }

private:
    QString user_;
    std::shared_ptr<MemorySecretStore> store_ = std::make_shared<MemorySecretStore>();
    std::unique_ptr<Sql::SqlPasswords> passwords_ = std::make_unique<Sql::SqlPasswords>(store_);
    std::unique_ptr<Tds::TdsTestServer> server_;
    std::shared_ptr<Sql::SqlService> sql_;
};

}
