#include "foundation/ArgumentError.h"
#include "platform/tds/ServerName.h"
#include "platform/tds/SpnegoContext.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Tds;

TEST(ServerNames, parse_the_forms_users_type)
{
    struct Case {
        QString Text;
        ServerName Expected;
    };
    const Case cases[] = {
        {"sql01", {"sql01", std::nullopt, std::nullopt}},
        {"  sql01.corp.example  ", {"sql01.corp.example", std::nullopt, std::nullopt}},
        {"sql01,1500", {"sql01", 1500, std::nullopt}},
        {"sql01, 1500", {"sql01", 1500, std::nullopt}},
        {"sql01\\SALES", {"sql01", std::nullopt, QString("SALES")}},
        {"sql01\\SALES,1600", {"sql01", 1600, std::nullopt}},
        {"tcp:sql01,1433", {"sql01", 1433, std::nullopt}},
        {"TCP:myserver.database.windows.net,1433", {"myserver.database.windows.net", 1433, std::nullopt}},
        {".", {"localhost", std::nullopt, std::nullopt}},
        {".\\SQLEXPRESS", {"localhost", std::nullopt, QString("SQLEXPRESS")}},
        {"(local)", {"localhost", std::nullopt, std::nullopt}},
        {"(LOCAL),1444", {"localhost", 1444, std::nullopt}},
        {"localhost", {"localhost", std::nullopt, std::nullopt}},
        {"10.0.0.5", {"10.0.0.5", std::nullopt, std::nullopt}},
        {"10.0.0.5,1500", {"10.0.0.5", 1500, std::nullopt}},
        {"::1", {"::1", std::nullopt, std::nullopt}},
        {"::1,1500", {"::1", 1500, std::nullopt}},
        {"fe80::1:2", {"fe80::1:2", std::nullopt, std::nullopt}},
        {"[::1]", {"::1", std::nullopt, std::nullopt}},
        {"[::1],1500", {"::1", 1500, std::nullopt}},
        {"[::1]:1500", {"::1", 1500, std::nullopt}},
        {"tcp:[2001:db8::5],1433", {"2001:db8::5", 1433, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(ServerName::Parse(c.Text), c.Expected);
    }
}

TEST(ServerNames, refuse_what_cannot_be_reached_over_tcp)
{
    for (const char* text : {"", "   ", "sql01,", "sql01,0", "sql01,65536", "sql01,port", "sql01\\", "np:sql01",
                             "lpc:sql01", "[::1", "[::1]x", ",1433", "tcp:"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ServerName::Parse(QString::fromLatin1(text)), ArgumentError);
    }
}

TEST(ServerNames, tell_ip_literals_from_names)
{
    EXPECT_TRUE(ServerName::Parse("127.0.0.1").IsIpLiteral());
    EXPECT_TRUE(ServerName::Parse("[::1],1433").IsIpLiteral());
    EXPECT_FALSE(ServerName::Parse("localhost").IsIpLiteral());
    EXPECT_FALSE(ServerName::Parse("10.0.0.5.example").IsIpLiteral());
}

TEST(ServerNames, name_the_kerberos_service_of_an_instance_port)
{
    EXPECT_EQ(Quillfen::Tds::SpnegoContext::ServicePrincipalName(QStringLiteral("SQL01.Corp.Example"), 1433),
              QStringLiteral("MSSQLSvc/sql01.corp.example:1433"));
}
