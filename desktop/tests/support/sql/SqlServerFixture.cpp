#include "support/sql/SqlServerFixture.h"

namespace Quillfen::Testing {

void SqlServerFixture::StartServer(const QString& user, const QString& password, Tds::FixtureCatalog catalog,
                                   bool remember)
{
    user_ = user;
    server_ = std::make_unique<Tds::TdsTestServer>();
    server_->AddLogin(user, password);
    server_->SetCatalog(std::move(catalog));
    server_->Start();
    passwords_->Set(ServerName(), user, password, remember);

    Sql::SqlServiceOptions options;
    options.Hooks.ExtraCaFile = server_->CaFile();
    sql_ = std::make_shared<Sql::SqlService>(nullptr, passwords_.get(), options);
}

QString SqlServerFixture::ServerName() const
{
    return QStringLiteral("127.0.0.1,%1").arg(server_->Port());
}

Sql::SqlTarget SqlServerFixture::Login(const QString& database) const
{
    return Login(database, user_);
}

Sql::SqlTarget SqlServerFixture::Login(const QString& database, std::optional<QString> user) const
{
    return Sql::SqlTarget(ServerName(), database, Sql::SqlSignIn::SqlLogin, false, std::move(user));
}

}
