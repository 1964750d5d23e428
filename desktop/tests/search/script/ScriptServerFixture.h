#pragma once

#include "search/TrawlService.h"
#include "support/sql/SqlServerFixture.h"

#include <memory>

namespace Quillfen::Trawl::Testing {

namespace Server = Quillfen::Testing::Tds;

// A test server holding the database "Shop" and a search service over it.
class ScriptServerFixture : public Quillfen::Testing::SqlServerFixture {
protected:
    void SetUp() override;

    Sql::SqlTarget Shop() const { return Login(QStringLiteral("Shop")); }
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
    std::unique_ptr<TrawlService> service_;
};

}
