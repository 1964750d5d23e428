#include "DiagnosticLogFixture.h"
#include "LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"
#include "foundation/ArgumentError.h"
#include "foundation/IoError.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

using Quillfen::Core::Diagnostics::DiagnosticLog;
using namespace LogFiles;

namespace {

const QString NewLine = QStringLiteral("\r\n");

// An outer error over two inner ones, with a secret in the outer message.
Quillfen::IoError ChainOfThree()
{
    const auto innermost = std::make_exception_ptr(std::runtime_error("socket closed"));
    const auto middle = std::make_exception_ptr(
        Quillfen::ArgumentError(QStringLiteral("bad reply"), QStringLiteral("reply"), innermost));
    return Quillfen::IoError(QStringLiteral("Could not open Server=db;Password=hunter2;"), middle);
}

QString StackOf(const Quillfen::Error& error)
{
    return error.Stack().join(NewLine).trimmed();
}

}

TEST_F(DiagnosticLogTest, an_error_entry_holds_type_message_each_inner_error_and_the_stack)
{
    const Quillfen::IoError error = ChainOfThree();
    ASSERT_FALSE(StackOf(error).isEmpty());
    const auto path = DiagnosticLog::TurnOn();
    ASSERT_TRUE(path);

    DiagnosticLog::Error(QStringLiteral("Sql"), QStringLiteral("Opening db1"), error);

    const QString expectedEntry = QStringLiteral("Opening db1 failed: Quillfen::IoError: Could not open Server=db;Password=***;")
        + NewLine + QStringLiteral("  Inner: Quillfen::ArgumentError: bad reply") + NewLine
        + QStringLiteral("  Inner: std::runtime_error: socket closed") + NewLine + StackOf(error);
    const QString written = QStringList(LinesOf(*path).mid(4)).join(NewLine);
    ASSERT_TRUE(LinePattern(QStringLiteral("Sql"), QStringLiteral("(.*)")).match(written.section(NewLine, 0, 0)).hasMatch());
    EXPECT_EQ(written.mid(written.indexOf(QStringLiteral("] ")) + 2), expectedEntry);
    EXPECT_FALSE(BytesOf(*path).contains("hunter2"));

    DiagnosticLog::Error(QStringLiteral("Task"), QStringLiteral("Refreshing"), std::make_exception_ptr(error));
    const QString all = QString::fromUtf8(BytesOf(*path));
    EXPECT_EQ(all.count(QStringLiteral("] Refreshing failed: Quillfen::IoError: Could not open")), 1);
}

TEST(DiagnosticLogDescribe, describes_any_error_as_scrubbed_text)
{
    const Quillfen::IoError chain = ChainOfThree();
    std::exception_ptr nested;
    try {
        try {
            throw std::runtime_error("inner token=abc");
        } catch (...) {
            std::throw_with_nested(std::logic_error("outer"));
        }
    } catch (...) {
        nested = std::current_exception();
    }

    struct Case {
        const char* what;
        std::exception_ptr error;
        QString expected;
    };
    const Case cases[] = {
        {"error chain", std::make_exception_ptr(chain),
         QStringLiteral("Quillfen::IoError: Could not open Server=db;Password=***;") + NewLine
             + QStringLiteral("  Inner: Quillfen::ArgumentError: bad reply") + NewLine
             + QStringLiteral("  Inner: std::runtime_error: socket closed") + NewLine + StackOf(chain)},
        {"standard error without a stack", std::make_exception_ptr(std::out_of_range("index 7")),
         QStringLiteral("std::out_of_range: index 7")},
        {"standard nesting", nested,
         QStringLiteral("std::_Nested_exception<std::logic_error>: outer") + NewLine
             + QStringLiteral("  Inner: std::runtime_error: inner token=***")},
        {"not a standard error", std::make_exception_ptr(42),
         QStringLiteral("unknown exception: an error that carries no description")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DiagnosticLog::Describe(c.error), c.expected);
    }
    EXPECT_EQ(DiagnosticLog::Describe(chain), cases[0].expected);
}

TEST(DiagnosticLogDescribe, refuses_a_missing_error)
{
    EXPECT_THROW(DiagnosticLog::Describe(std::exception_ptr()), Quillfen::ArgumentError);
    EXPECT_THROW(DiagnosticLog::Error(QStringLiteral("Sql"), QStringLiteral("x"), std::exception_ptr()),
                 Quillfen::ArgumentError);
}
