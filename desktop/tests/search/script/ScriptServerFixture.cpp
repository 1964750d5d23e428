#include "ScriptServerFixture.h"

namespace Quillfen::Trawl::Testing {

namespace {

constexpr const char* User = "scripter";
constexpr const char* Password = "Scr1pt-pass!";

Server::FixtureObject Object(int id, QString schema, QString name, QString type)
{
    Server::FixtureObject object;
    object.ObjectId = id;
    object.Schema = std::move(schema);
    object.Name = std::move(name);
    object.Type = std::move(type);
    return object;
}

Server::FixtureColumn Column(QString name, QString type, int maxLength, bool nullable)
{
    Server::FixtureColumn column{std::move(name)};
    column.TypeName = std::move(type);
    column.MaxLength = maxLength;
    column.IsNullable = nullable;
    if (column.TypeName == QLatin1String("nvarchar"))
        column.Collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    return column;
}

}

QString ScriptServerFixture::GetOrdersCode()
{
    // An astral character and accented letters, so that odd chunk sizes cut
    // UTF-16 code units and surrogate pairs apart.
    return QStringLiteral("CREATE PROCEDURE dbo.GetOrders AS\r\n"
                          "    SELECT CustomerName /* caf\u00e9 \U0001F600 */ FROM dbo.Orders\r\n"
                          "    WHERE OrderId > 0;\n"
                          "-- customer na\u00efve end");
}

QString ScriptServerFixture::OddSchema() { return QStringLiteral("sa]'; --"); }
QString ScriptServerFixture::OddName() { return QStringLiteral("x'); DROP TABLE dbo.Orders; --]"); }

Server::FixtureCatalog ScriptServerFixture::Catalog()
{
    Server::FixtureDatabase shop;
    shop.Name = QStringLiteral("Shop");
    shop.DatabaseId = 7;

    Server::FixtureObject orders = Object(100, QStringLiteral("dbo"), QStringLiteral("Orders"), QStringLiteral("U"));
    Server::FixtureColumn id = Column(QStringLiteral("OrderId"), QStringLiteral("int"), 4, false);
    id.IsIdentity = true;
    orders.Columns = {id, Column(QStringLiteral("CustomerName"), QStringLiteral("nvarchar"), 200, true)};

    Server::FixtureObject getOrders = Object(101, QStringLiteral("dbo"), QStringLiteral("GetOrders"), QStringLiteral("P"));
    getOrders.Definition = GetOrdersCode();

    Server::FixtureObject hidden = Object(102, QStringLiteral("dbo"), QStringLiteral("Hidden"), QStringLiteral("V"));
    hidden.Definition = QStringLiteral("CREATE VIEW dbo.Hidden AS SELECT 1 AS One");
    hidden.IsEncrypted = true;

    Server::FixtureObject link = Object(103, QStringLiteral("dbo"), QStringLiteral("OrdersLink"), QStringLiteral("SN"));
    link.BaseObjectName = QStringLiteral("[dbo].[Orders]");

    Server::FixtureObject numbers = Object(104, QStringLiteral("dbo"), QStringLiteral("OrderNumbers"), QStringLiteral("SO"));

    Server::FixtureObject odd = Object(105, OddSchema(), OddName(), QStringLiteral("P"));
    odd.Definition = QStringLiteral("CREATE PROCEDURE odd AS SELECT 1;");

    shop.Objects = {orders, getOrders, hidden, link, numbers, odd};

    Server::FixtureType phone;
    phone.Name = QStringLiteral("Phone");
    phone.BaseType = QStringLiteral("nvarchar");
    phone.MaxLength = 40;
    shop.Types = {phone};

    Server::FixtureCatalog catalog;
    catalog.Databases.append(shop);
    return catalog;
}

void ScriptServerFixture::SetUp()
{
    StartServer(QString::fromLatin1(User), QString::fromLatin1(Password), Catalog());
    service_ = std::make_unique<TrawlService>(SharedSql());
}

}
