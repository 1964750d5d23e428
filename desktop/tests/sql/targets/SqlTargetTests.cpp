#include "sql/SqlConnectionSettings.h"
#include "sql/SqlTarget.h"

#include "foundation/ArgumentError.h"

#include "support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Sql;

namespace {

SqlTarget Windows(QString server, QString database, bool trust = false)
{
    return SqlTarget(std::move(server), std::move(database), SqlSignIn::Windows, trust);
}

}

TEST(SqlTarget, equality_is_exact_and_the_hash_agrees)
{
    const SqlTarget base(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false,
                         QStringLiteral("sa"));
    struct Case {
        const char* what;
        SqlTarget other;
        bool equal;
    };
    const Case cases[] = {
        {"same values", SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false,
                                  QStringLiteral("sa")), true},
        {"server in capitals", SqlTarget(QStringLiteral("SQL01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin,
                                         false, QStringLiteral("sa")), false},
        {"server with a trailing blank", SqlTarget(QStringLiteral("sql01 "), QStringLiteral("Sales"),
                                                   SqlSignIn::SqlLogin, false, QStringLiteral("sa")), false},
        {"other database", SqlTarget(QStringLiteral("sql01"), QStringLiteral("sales"), SqlSignIn::SqlLogin, false,
                                     QStringLiteral("sa")), false},
        {"other sign-in", SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::Windows, false,
                                    QStringLiteral("sa")), false},
        {"trusting", SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true,
                               QStringLiteral("sa")), false},
        {"no user", SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false), false},
        {"empty user", SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false,
                                 QString()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base == c.other, c.equal);
        if (c.equal) {
            EXPECT_EQ(qHash(base), qHash(c.other));
        }
    }
    const QSet<SqlTarget> set{base, cases[0].other, cases[1].other, cases[2].other};
    EXPECT_EQ(set.size(), 3);
}

TEST(SqlTarget, keeps_its_values_unchanged)
{
    const SqlTarget target(QStringLiteral(" SQL01 "), QStringLiteral(" Sales"), SqlSignIn::SqlLogin, true,
                           QStringLiteral(" Sa "));
    EXPECT_EQ(target.Server(), QStringLiteral(" SQL01 "));
    EXPECT_EQ(target.Database(), QStringLiteral(" Sales"));
    EXPECT_EQ(target.SignIn(), SqlSignIn::SqlLogin);
    EXPECT_TRUE(target.TrustServerCertificate());
    EXPECT_EQ(target.UserName(), std::optional<QString>(QStringLiteral(" Sa ")));
}

TEST(SqlTarget, writes_its_fields_by_name_as_text)
{
    struct Case {
        SqlTarget target;
        QString text;
    };
    const Case cases[] = {
        {SqlTarget(QStringLiteral("sql01 "), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true, QStringLiteral("sa")),
         QStringLiteral("SqlTarget { Server = sql01 , Database = Sales, SignIn = SqlLogin, "
                        "TrustServerCertificate = True, UserName = sa }")},
        {SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::Entra, false),
         QStringLiteral("SqlTarget { Server = sql01, Database = Sales, SignIn = Entra, "
                        "TrustServerCertificate = False, UserName =  }")},
        {Windows(QStringLiteral("a"), QStringLiteral("b")),
         QStringLiteral("SqlTarget { Server = a, Database = b, SignIn = Windows, "
                        "TrustServerCertificate = False, UserName =  }")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.target.ToString(), c.text);
    }
}

TEST(SqlConnectionSettings, builds_typed_settings_from_the_trimmed_target)
{
    struct Case {
        SqlTarget target;
        Tds::Authentication kind;
        bool trust;
    };
    const Case cases[] = {
        {Windows(QStringLiteral("  sql01\\inst  "), QStringLiteral(" Sales "), true), Tds::Authentication::Integrated,
         true},
        {SqlTarget(QStringLiteral("  sql01\\inst"), QStringLiteral("Sales\t"), SqlSignIn::Entra, false),
         Tds::Authentication::AccessToken, false},
        {SqlTarget(QStringLiteral("sql01\\inst"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false,
                   QStringLiteral("sa")),
         Tds::Authentication::SqlLogin, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.ToString().toStdString());
        const Tds::ConnectionSettings settings = SqlConnectionSettings::Build(c.target);
        EXPECT_EQ(settings.Server, QStringLiteral("sql01\\inst"));
        EXPECT_EQ(settings.Database, QStringLiteral("Sales"));
        EXPECT_EQ(settings.Kind, c.kind);
        EXPECT_EQ(settings.TrustServerCertificate, c.trust);
        EXPECT_EQ(settings.ApplicationName, QStringLiteral("Quillfen"));
        EXPECT_EQ(settings.ConnectTimeout, std::chrono::seconds(60));
        // Credentials are added by the service, never taken from the target here.
        EXPECT_TRUE(settings.UserName.isEmpty());
        EXPECT_FALSE(settings.TokenCallback);
    }
}

TEST(SqlConnectionSettings, keeps_a_server_name_with_setting_syntax_as_one_name)
{
    const auto settings = SqlConnectionSettings::Build(
        Windows(QStringLiteral("sql01;Trust Server Certificate=True"), QStringLiteral("Sales;Encrypt=False")));
    EXPECT_EQ(settings.Server, QStringLiteral("sql01;Trust Server Certificate=True"));
    EXPECT_EQ(settings.Database, QStringLiteral("Sales;Encrypt=False"));
    EXPECT_FALSE(settings.TrustServerCertificate);
}

TEST(SqlConnectionSettings, refuses_a_blank_server_or_database_naming_it_server_first)
{
    struct Case {
        QString server;
        QString database;
        QString parameter;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Sales"), QStringLiteral("Target.Server")},
        {QStringLiteral(" \t"), QString(), QStringLiteral("Target.Server")},
        {QStringLiteral("sql01"), QString(), QStringLiteral("Target.Database")},
        {QStringLiteral("sql01"), QStringLiteral("  "), QStringLiteral("Target.Database")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter.toStdString());
        try {
            SqlConnectionSettings::Build(Windows(c.server, c.database));
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.ParameterName(), c.parameter);
        }
    }
}

TEST(SqlConnectionSettings, describes_database_server_and_sign_in_as_stored)
{
    struct Case {
        SqlTarget target;
        QString text;
    };
    const Case cases[] = {
        {Windows(QStringLiteral("sql01"), QStringLiteral("Sales"), true),
         QStringLiteral("Sales on sql01 with Windows sign-in, trusting its certificate")},
        {SqlTarget(QStringLiteral(" sql01 "), QStringLiteral("Sales"), SqlSignIn::SqlLogin, false,
                   QStringLiteral("sa")),
         QStringLiteral("Sales on  sql01  with a SQL login")},
        {SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::Entra, false),
         QStringLiteral("Sales on sql01 with Entra")},
        {SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), static_cast<SqlSignIn>(7), true),
         QStringLiteral("Sales on sql01 with Entra, trusting its certificate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SqlConnectionSettings::Describe(c.target), c.text);
    }
}

TEST(SqlConnectionSettings, finds_the_server_name_in_an_azure_resource_id)
{
    struct Case {
        QString id;
        QString server;
    };
    const Case cases[] = {
        {QStringLiteral("/subscriptions/1/resourceGroups/rg/providers/Microsoft.Sql/servers/sql01/databases/db1"),
         QStringLiteral("sql01")},
        {QStringLiteral("/subscriptions/1/providers/Microsoft.Sql/SERVERS/Sql02"), QStringLiteral("Sql02")},
        {QStringLiteral("/a/Servers/x/servers/y"), QStringLiteral("x")},
        {QStringLiteral("/providers/Microsoft.Sql/servers/"), QString()},
        {QStringLiteral("/providers/Microsoft.Sql/server/sql01"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(SqlConnectionSettings::ServerNameFromId(c.id), c.server);
    }
}
