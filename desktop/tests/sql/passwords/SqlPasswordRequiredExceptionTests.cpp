#include "foundation/SqlServerError.h"
#include "sql/SqlPasswordRequiredException.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Sql;

namespace {

TEST(SqlPasswordRequiredException, asks_for_the_password_in_a_sentence_ready_to_show)
{
    struct Case {
        const char* server;
        const char* login;
        bool refused;
        const char* message;
    };
    const Case cases[] = {
        {"sql01", "sa", true, "SQL Server refused the password for sa on sql01. Enter it again."},
        {"sql01", "sa", false, "Enter the password for sa on sql01."},
        {"SQL01\\Inst", "App User", false, "Enter the password for App User on SQL01\\Inst."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const SqlPasswordRequiredException error(QString::fromUtf8(c.server), QString::fromUtf8(c.login), c.refused);
        EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        EXPECT_EQ(error.Server(), QString::fromUtf8(c.server));
        EXPECT_EQ(error.UserName(), QString::fromUtf8(c.login));
        EXPECT_EQ(error.Refused(), c.refused);
        EXPECT_FALSE(error.Inner());
        EXPECT_EQ(TypeNameOf(error), QStringLiteral("SqlPasswordRequiredException"));
    }
}

TEST(SqlPasswordRequiredException, carries_the_servers_refusal)
{
    const auto refusal = std::make_exception_ptr(
        SqlServerError(QStringLiteral("Login failed for user 'sa'."),
                       {{18456, 1, 14, QStringLiteral("Login failed for user 'sa'.")}}, false));
    const SqlPasswordRequiredException error(QStringLiteral("sql01"), QStringLiteral("sa"), true, refusal);
    EXPECT_EQ(error.Inner(), refusal);
}

}
