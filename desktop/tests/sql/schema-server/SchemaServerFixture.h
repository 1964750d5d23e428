#pragma once

#include "support/sql/SqlServerFixture.h"

#include <memory>

namespace Quillfen::Sql::Testing {

namespace Server = Quillfen::Testing::Tds;

// The test server answering from the schema fixture file (the database
// "Warehouse"), and a real SQL service over the TDS client.
class SchemaServerFixture : public Quillfen::Testing::SqlServerFixture {
protected:
    static constexpr const char* User = "reader";
    static constexpr const char* Password = "Re4der-pass!";

    void SetUp() override;

    static Server::FixtureCatalog FixtureFile();
    // Serves the catalog from now on.
    void Serve(Server::FixtureCatalog catalog);

    SqlTarget Warehouse() const { return Login(QStringLiteral("Warehouse")); }
    std::shared_ptr<const Server::FixtureCatalog> Served() const { return served_; }

private:
    std::shared_ptr<const Server::FixtureCatalog> served_;
};

}
