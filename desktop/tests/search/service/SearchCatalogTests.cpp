#include "SearchServerFixture.h"

#include "search/SearchCatalog.h"

#include "support/QtPrinters.h"

using namespace Quillfen;
using namespace Quillfen::Trawl;
using namespace Quillfen::Trawl::Testing;

namespace {

Server::FixtureObject Object(int id, QString schema, QString name, QString type, std::optional<QString> definition = {},
                             QList<Server::FixtureColumn> columns = {})
{
    Server::FixtureObject object;
    object.ObjectId = id;
    object.Schema = std::move(schema);
    object.Name = std::move(name);
    object.Type = std::move(type);
    object.Definition = std::move(definition);
    object.Columns = std::move(columns);
    return object;
}

class CatalogRead : public SearchServerFixture {
protected:
    QList<SearchObject> Read(const QString& database)
    {
        std::unique_ptr<Tds::Connection> connection = Connections().Open(Login(database), {});
        QList<SearchObject> objects = SearchCatalog::Read(*connection, {});
        connection->Close();
        return objects;
    }
};

QString Describe(const SearchObject& object)
{
    QString text = object.FullName() + QLatin1Char(' ') + QString::number(int(object.Kind));
    if (object.Parent)
        text += QStringLiteral(" on ") + *object.Parent;
    text += object.Definition ? QStringLiteral(" code") : QStringLiteral(" no-code");
    if (object.IsEncrypted)
        text += QStringLiteral(" encrypted");
    for (const SearchColumn& column : object.Columns)
        text += QStringLiteral(" ") + column.Name + QLatin1Char(':') + column.Type;
    return text;
}

}

TEST_F(CatalogRead, reads_every_kind_with_its_columns_code_and_parent)
{
    Server::FixtureCatalog catalog = Catalog();
    Server::FixtureDatabase shapes;
    shapes.Name = QStringLiteral("Shapes");
    shapes.DatabaseId = 20;
    Server::FixtureObject trigger = Object(7, QStringLiteral("dbo"), QStringLiteral("trgT"), QStringLiteral("TR"),
                                           QStringLiteral("CREATE TRIGGER trgT ON dbo.T AFTER INSERT AS SELECT 1"));
    trigger.ParentSchema = QStringLiteral("dbo");
    trigger.ParentName = QStringLiteral("T");
    Server::FixtureObject encrypted = Object(8, QStringLiteral("dbo"), QStringLiteral("Secret"), QStringLiteral("P"));
    encrypted.IsEncrypted = true;
    Server::FixtureColumn nvarchar{QStringLiteral("Name")};
    nvarchar.TypeName = QStringLiteral("nvarchar");
    // In the server's order: schema, then name.
    shapes.Objects = {
        // Joined with a dot, both names read "a.b.c": each keeps its own columns.
        Object(2, QStringLiteral("a"), QStringLiteral("b.c"), QStringLiteral("U"), {}, {Server::FixtureColumn{QStringLiteral("Right")}}),
        Object(1, QStringLiteral("a.b"), QStringLiteral("c"), QStringLiteral("U"), {}, {Server::FixtureColumn{QStringLiteral("Left")}}),
        Object(6, QStringLiteral("dbo"), QStringLiteral("Agg"), QStringLiteral("AF")),
        Object(9, QStringLiteral("dbo"), QStringLiteral("Clr"), QStringLiteral("PC")),
        Object(5, QStringLiteral("dbo"), QStringLiteral("Fn"), QStringLiteral("IF"), QStringLiteral("CREATE FUNCTION Fn() RETURNS TABLE AS RETURN SELECT 1 AS x")),
        encrypted,
        Object(12, QStringLiteral("dbo"), QStringLiteral("Seq"), QStringLiteral("SO")),
        Object(11, QStringLiteral("dbo"), QStringLiteral("Syn"), QStringLiteral("SN")),
        Object(3, QStringLiteral("dbo"), QStringLiteral("T"), QStringLiteral("U"), {}, {Server::FixtureColumn{QStringLiteral("Id")}, nvarchar}),
        trigger,
        Object(4, QStringLiteral("dbo"), QStringLiteral("V "), QStringLiteral("V"), QStringLiteral("CREATE VIEW [V ] AS SELECT Id FROM T"),
               {Server::FixtureColumn{QStringLiteral("Id")}}),
        Object(10, QStringLiteral("dbo"), QStringLiteral("xp_old"), QStringLiteral("X")),
    };
    Server::FixtureType sameNameAsTable;
    sameNameAsTable.Schema = QStringLiteral("dbo");
    sameNameAsTable.Name = QStringLiteral("T");
    Server::FixtureType first;
    first.Schema = QStringLiteral("aaa");
    first.Name = QStringLiteral("Phone");
    shapes.Types = {first, sameNameAsTable};
    catalog.Databases.append(shapes);
    Server::FixtureDatabase empty;
    empty.Name = QStringLiteral("Empty");
    empty.DatabaseId = 21;
    catalog.Databases.append(empty);
    TestServer().SetCatalog(catalog);

    QStringList described;
    for (const SearchObject& object : Read(QStringLiteral("Shapes")))
        described.append(Describe(object));
    EXPECT_EQ(described, (QStringList{
                             QStringLiteral("a.b.c 0 no-code Right:int"),
                             QStringLiteral("a.b.c 0 no-code Left:int"),
                             QStringLiteral("dbo.Agg 3 no-code"),
                             QStringLiteral("dbo.Clr 2 no-code"),
                             QStringLiteral("dbo.Fn 3 code"),
                             QStringLiteral("dbo.Secret 2 no-code encrypted"),
                             QStringLiteral("dbo.Seq 6 no-code"),
                             QStringLiteral("dbo.Syn 5 no-code"),
                             QStringLiteral("dbo.T 0 no-code Id:int Name:nvarchar"),
                             QStringLiteral("dbo.trgT 4 on dbo.T code"),
                             QStringLiteral("dbo.V  1 code Id:int"),
                             QStringLiteral("dbo.xp_old 2 no-code"),
                             QStringLiteral("aaa.Phone 7 no-code"),
                             QStringLiteral("dbo.T 7 no-code"),
                         }));
    EXPECT_TRUE(Read(QStringLiteral("Empty")).isEmpty());
}

TEST(SearchCatalogKind, maps_type_codes_to_kinds)
{
    struct Case {
        std::optional<QString> code;
        SearchKind kind;
    };
    const Case cases[] = {
        {QStringLiteral("U"), SearchKind::Table},       {QStringLiteral("V"), SearchKind::View},
        {QStringLiteral("P"), SearchKind::Procedure},   {QStringLiteral("PC"), SearchKind::Procedure},
        {QStringLiteral("X"), SearchKind::Procedure},   {QStringLiteral("TR"), SearchKind::Trigger},
        {QStringLiteral("TA"), SearchKind::Trigger},    {QStringLiteral("SN"), SearchKind::Synonym},
        {QStringLiteral("SO"), SearchKind::Sequence},   {QStringLiteral("FN"), SearchKind::Function},
        {QStringLiteral("AF"), SearchKind::Function},   {QStringLiteral("u"), SearchKind::Function},
        {std::nullopt, SearchKind::Function},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(SearchCatalog::Kind(c.code), c.kind);
    }
}
