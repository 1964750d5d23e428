#include "foundation/ArgumentError.h"
#include "foundation/SqlServerError.h"
#include "foundation/TlsAuthenticationError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;

TEST(Error, keeps_its_message_inner_error_and_stack)
{
    std::exception_ptr inner = std::make_exception_ptr(TlsAuthenticationError(QStringLiteral("certificate has expired")));
    const SqlServerError error(QStringLiteral("A connection was made but the certificate was refused."), 0, false, inner);
    EXPECT_EQ(error.Message(), QStringLiteral("A connection was made but the certificate was refused."));
    EXPECT_STREQ(error.what(), "A connection was made but the certificate was refused.");
    EXPECT_FALSE(error.Stack().isEmpty());
    try {
        std::rethrow_exception(error.Inner());
    } catch (const TlsAuthenticationError& tls) {
        EXPECT_EQ(tls.Message(), QStringLiteral("certificate has expired"));
    }
}

TEST(Error, names_its_type_for_log_lines)
{
    EXPECT_EQ(TypeNameOf(ArgumentError(QStringLiteral("x"), QStringLiteral("folder"))), QStringLiteral("ArgumentError"));
    EXPECT_EQ(TypeNameOf(SqlServerError(QStringLiteral("x"), -2, false)), QStringLiteral("SqlServerError"));
    EXPECT_EQ(TypeNameOf(std::runtime_error("boom")), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(MessageOf(std::runtime_error("boom")), QStringLiteral("boom"));
}

TEST(SqlServerError, reports_the_first_server_error)
{
    const SqlServerError error(QStringLiteral("Login failed."),
                               {{18456, 1, 14, QStringLiteral("Login failed for user 'sa'.")},
                                {4060, 1, 11, QStringLiteral("Cannot open database.")}},
                               false);
    EXPECT_EQ(error.Number(), 18456);
    EXPECT_EQ(error.Class(), 14);
    EXPECT_EQ(error.Messages().size(), 2);
    EXPECT_FALSE(error.ConnectionUsable());
}
