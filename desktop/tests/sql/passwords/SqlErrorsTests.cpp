#include "foundation/SqlServerError.h"
#include "foundation/TlsAuthenticationError.h"
#include "sql/SqlErrors.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Quillfen;
using namespace Quillfen::Sql;

namespace {

TEST(SqlErrors, masks_the_row_values_a_server_message_quotes)
{
    struct Case {
        const char* message;
        const char* masked;
    };
    const Case cases[] = {
        {"Violation of PRIMARY KEY constraint 'PK_T'. The duplicate key value is (42).",
         "Violation of PRIMARY KEY constraint 'PK_T'. The duplicate key value is (...)."},
        {"String or binary data would be truncated in table 'dbo.T', column 'Name'. Truncated value: 'abc'.",
         "String or binary data would be truncated in table 'dbo.T', column 'Name'. Truncated value: '...'."},
        {"Conversion failed when converting the nvarchar value 'Alice' to data type int.",
         "Conversion failed when converting the nvarchar value '...' to data type int."},
        {"The duplicate key value is (1).\nThe duplicate key value is (2).", "The duplicate key value is (...)."},
        {"Invalid object name 'dbo.Missing'.", "Invalid object name 'dbo.Missing'."},
        {"Password=hunter2; Bearer abc.def", "Password=hunter2; Bearer abc.def"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(SqlErrors::WithoutValues(QString::fromUtf8(c.message)), QString::fromUtf8(c.masked));
    }
}

std::exception_ptr Wrapped(std::exception_ptr inner, int levels)
{
    for (int i = 0; i < levels; ++i)
        inner = std::make_exception_ptr(
            SqlServerError(QStringLiteral("A connection could not be opened."), 0, false, inner));
    return inner;
}

TEST(SqlErrors, tells_a_certificate_problem_anywhere_in_the_chain)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool certificate;
    };
    const auto tls = std::make_exception_ptr(TlsAuthenticationError(QStringLiteral("unable to get local issuer")));
    const auto chain = std::make_exception_ptr(
        std::runtime_error("The certificate chain was issued by an authority that is not trusted."));
    const auto loginFailed = std::make_exception_ptr(SqlServerError(
        QStringLiteral("Login failed for user 'sa'."), {{18456, 1, 14, QStringLiteral("Login failed for user 'sa'.")}},
        false));
    std::exception_ptr nested;
    try {
        try {
            throw std::runtime_error("CERTIFICATE VERIFY FAILED");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("handshake failed"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    const Case cases[] = {
        {"a TLS authentication error itself", tls, true},
        {"a connection error around a TLS authentication error", Wrapped(tls, 1), true},
        {"a connection error whose inner error mentions the chain", Wrapped(chain, 1), true},
        {"three levels down", Wrapped(chain, 3), true},
        {"a message in capitals", std::make_exception_ptr(std::runtime_error("Bad Server CERTIFICATE")), true},
        {"a nested standard error", nested, true},
        {"a login failure", loginFailed, false},
        {"a login failure inside a connection error", Wrapped(loginFailed, 2), false},
        {"no error", nullptr, false},
        {"something that is no exception type", std::make_exception_ptr(42), false},
        {"a message with a broken word", std::make_exception_ptr(std::runtime_error("certific ate")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SqlErrors::IsCertificateProblem(c.error), c.certificate);
    }
}

}
