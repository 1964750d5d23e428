#include "SearchServerFixture.h"

namespace Quillfen::Trawl::Testing {

// Forwards to a real connection and tells the counting service when it closes.
class CountedConnection : public Tds::Connection {
public:
    CountedConnection(std::unique_ptr<Tds::Connection> inner, CountingSqlService& owner)
        : inner_(std::move(inner)), owner_(owner)
    {
    }
    ~CountedConnection() override { Close(); }

    QString ServerVersion() const override { return inner_->ServerVersion(); }
    QString Database() const override { return inner_->Database(); }
    bool IsUsable() const override { return inner_->IsUsable(); }
    std::unique_ptr<Tds::DataReader> ExecuteBatch(const QString& sql, std::chrono::seconds timeout,
                                                  std::stop_token stop) override
    {
        return inner_->ExecuteBatch(sql, timeout, stop);
    }
    std::unique_ptr<Tds::DataReader> ExecuteRpc(const QString& sql, const QList<Tds::Parameter>& parameters,
                                                std::chrono::seconds timeout, std::stop_token stop) override
    {
        return inner_->ExecuteRpc(sql, parameters, timeout, stop);
    }
    void Close() override
    {
        if (closed_)
            return;
        closed_ = true;
        inner_->Close();
        --owner_.open_;
    }

private:
    std::unique_ptr<Tds::Connection> inner_;
    CountingSqlService& owner_;
    bool closed_ = false;
};

std::unique_ptr<Tds::Connection> CountingSqlService::Open(const Sql::SqlTarget& target, std::stop_token stop)
{
    std::unique_ptr<Tds::Connection> connection = inner_->Open(target, stop);
    ++opened_;
    const int now = ++open_;
    int most = mostOpen_.load();
    while (now > most && !mostOpen_.compare_exchange_weak(most, now)) {
    }
    return std::make_unique<CountedConnection>(std::move(connection), *this);
}

Server::FixtureCatalog SearchServerFixture::Catalog()
{
    Server::FixtureCatalog catalog;
    for (int n = 1; n <= 6; ++n) {
        Server::FixtureDatabase database;
        database.Name = QStringLiteral("Db%1").arg(n);
        database.DatabaseId = 4 + n;
        Server::FixtureObject table;
        table.ObjectId = 100;
        table.Name = QStringLiteral("Orders%1").arg(n);
        table.Type = QStringLiteral("U");
        table.Columns = {Server::FixtureColumn{QStringLiteral("OrderId")}, Server::FixtureColumn{QStringLiteral("CustomerId")}};
        Server::FixtureObject procedure;
        procedure.ObjectId = 101;
        procedure.Name = QStringLiteral("GetCustomer%1").arg(n);
        procedure.Type = QStringLiteral("P");
        procedure.Definition = QStringLiteral("CREATE PROCEDURE dbo.GetCustomer%1 AS\r\n    SELECT Customer, Customer FROM t;").arg(n);
        Server::FixtureType type;
        type.Name = QStringLiteral("Phone");
        database.Objects = {table, procedure};
        database.Types = {type};
        catalog.Databases.append(database);
    }
    return catalog;
}

void SearchServerFixture::SetUp()
{
    StartServer(QString::fromLatin1(User), QString::fromLatin1(Password), Catalog());
    connections_ = std::make_shared<CountingSqlService>(SharedSql());
    service_ = std::make_unique<TrawlService>(connections_);
}

}
