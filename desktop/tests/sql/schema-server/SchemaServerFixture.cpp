#include "SchemaServerFixture.h"

namespace Quillfen::Sql::Testing {

Server::FixtureCatalog SchemaServerFixture::FixtureFile()
{
    return Server::FixtureCatalog::Load(QStringLiteral(QUILLFEN_SCHEMA_FIXTURE));
}

void SchemaServerFixture::SetUp()
{
    Server::FixtureCatalog catalog = FixtureFile();
    served_ = std::make_shared<const Server::FixtureCatalog>(catalog);
    StartServer(QString::fromLatin1(User), QString::fromLatin1(Password), std::move(catalog));
}

void SchemaServerFixture::Serve(Server::FixtureCatalog catalog)
{
    served_ = std::make_shared<const Server::FixtureCatalog>(catalog);
    TestServer().SetCatalog(std::move(catalog));
}

}
