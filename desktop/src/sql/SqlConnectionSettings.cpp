#include "sql/SqlConnectionSettings.h"

#include "foundation/ArgumentError.h"
#include "foundation/OrdinalIgnoreCase.h"

namespace Quillfen::Sql {

namespace {

Tds::Authentication AuthenticationOf(SqlSignIn signIn)
{
    switch (signIn) {
    case SqlSignIn::Windows:
        return Tds::Authentication::Integrated;
    case SqlSignIn::SqlLogin:
        return Tds::Authentication::SqlLogin;
    case SqlSignIn::Entra:
        break;
    }
    // Every other value signs in like Entra, as the description says.
    return Tds::Authentication::AccessToken;
}

}

Tds::ConnectionSettings SqlConnectionSettings::Build(const SqlTarget& target)
{
    const QString server = target.Server().trimmed();
    if (server.isEmpty())
        throw ArgumentError(QStringLiteral("A database target needs a server."), QStringLiteral("Target.Server"));
    const QString database = target.Database().trimmed();
    if (database.isEmpty())
        throw ArgumentError(QStringLiteral("A database target needs a database."), QStringLiteral("Target.Database"));

    Tds::ConnectionSettings settings;
    settings.Server = server;
    settings.Database = database;
    settings.Kind = AuthenticationOf(target.SignIn());
    settings.TrustServerCertificate = target.TrustServerCertificate();
    settings.ApplicationName = QStringLiteral("Quillfen");
    settings.ConnectTimeout = std::chrono::seconds(60);
    return settings;
}

QString SqlConnectionSettings::Describe(const SqlTarget& target)
{
    QString how;
    switch (target.SignIn()) {
    case SqlSignIn::SqlLogin:
        how = QStringLiteral("a SQL login");
        break;
    case SqlSignIn::Windows:
        how = QStringLiteral("Windows sign-in");
        break;
    default:
        how = QStringLiteral("Entra");
        break;
    }
    QString text = target.Database() + QStringLiteral(" on ") + target.Server() + QStringLiteral(" with ") + how;
    if (target.TrustServerCertificate())
        text += QStringLiteral(", trusting its certificate");
    return text;
}

QString SqlConnectionSettings::ServerNameFromId(const QString& resourceId)
{
    static const QString marker = QStringLiteral("/servers/");
    qsizetype at = -1;
    for (qsizetype i = 0; i + marker.size() <= resourceId.size(); ++i) {
        if (EqualsOrdinalIgnoreCase(QStringView(resourceId).sliced(i, marker.size()), marker)) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = resourceId.indexOf(QLatin1Char('/'), start);
    return end < 0 ? resourceId.mid(start) : resourceId.mid(start, end - start);
}

}
