#include "SchemaServerFixture.h"

namespace Quillfen::Sql::Testing {

Server::FixtureCatalog SchemaServerFixture::FixtureFile()
{
    return Server::FixtureCatalog::Load(QStringLiteral(QUILLFEN_SCHEMA_FIXTURE));
}

void SchemaServerFixture::SetUp()
{
    store_ = std::make_shared<InMemorySecrets>();
    passwords_ = std::make_unique<SqlPasswords>(store_);
    server_ = std::make_unique<Server::TdsTestServer>();
    server_->AddLogin(QString::fromLatin1(User), QString::fromLatin1(Password));
    Serve(FixtureFile());
    server_->Start();
    passwords_->Set(Warehouse().Server(), QString::fromLatin1(User), QString::fromLatin1(Password), false);

    SqlServiceOptions options;
    options.Hooks.ExtraCaFile = server_->CaFile();
    sql_ = std::make_unique<SqlService>(nullptr, passwords_.get(), options);
}

void SchemaServerFixture::Serve(Server::FixtureCatalog catalog)
{
    served_ = std::make_shared<const Server::FixtureCatalog>(catalog);
    server_->SetCatalog(std::move(catalog));
}

SqlTarget SchemaServerFixture::Warehouse() const
{
    return SqlTarget(QStringLiteral("127.0.0.1,%1").arg(server_->Port()), QStringLiteral("Warehouse"),
                     SqlSignIn::SqlLogin, false, QString::fromLatin1(User));
}

}
