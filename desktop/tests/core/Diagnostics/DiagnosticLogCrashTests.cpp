#include "DiagnosticLogFixture.h"
#include "LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using Quillfen::Core::Diagnostics::DiagnosticLog;
using namespace LogFiles;

namespace {

// The crash number in a report's file name, or -1 when the name has another form.
int CrashNumberOf(const QString& path)
{
    const auto match = QRegularExpression(QStringLiteral("^crash-CoreDiagnosticsTests-\\d{8}-\\d{6}-\\d{3}-%1-(\\d+)\\.log$")
                                              .arg(QCoreApplication::applicationPid()))
                           .match(QFileInfo(path).fileName());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}

TEST_F(DiagnosticLogTest, saves_scrubbed_numbered_crash_reports_while_the_log_is_off)
{
    const auto first = DiagnosticLog::SaveCrash(QStringLiteral("Boom\r\nServer=db;Password=pw1;"));
    const auto second = DiagnosticLog::SaveCrash(QStringLiteral("Again"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);

    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(QFileInfo(*first).absolutePath(), LogsFolder());
    EXPECT_GE(CrashNumberOf(*first), 1);
    EXPECT_EQ(CrashNumberOf(*second), CrashNumberOf(*first) + 1);
    EXPECT_EQ(BytesOf(*first), QByteArray("Boom\r\nServer=db;Password=***;"));
    EXPECT_EQ(BytesOf(*second), QByteArray("Again"));
    EXPECT_EQ(ModeOf(*first), 0600u);
    EXPECT_EQ(ModeOf(LogsFolder()), 0700u);
    // Only the two reports: nothing else, no temporary file left behind.
    EXPECT_EQ(FilesIn(LogsFolder()).size(), 2);
}

TEST_F(DiagnosticLogTest, a_crash_report_is_also_a_line_of_the_open_log)
{
    const auto log = DiagnosticLog::TurnOn();
    ASSERT_TRUE(log);
    const QString folder = PathOf(QStringLiteral("elsewhere/reports"));

    const auto report = DiagnosticLog::SaveCrash(QStringLiteral("Unhandled: token=abc"), folder);

    ASSERT_TRUE(report);
    EXPECT_EQ(QFileInfo(*report).absolutePath(), folder);
    EXPECT_EQ(BytesOf(*report), QByteArray("Unhandled: token=***"));
    EXPECT_TRUE(LinePattern(QStringLiteral("Crash"), QStringLiteral("Unhandled: token=\\*\\*\\*")).match(LinesOf(*log).last()).hasMatch());
}

TEST_F(DiagnosticLogTest, crash_reports_saved_at_once_on_many_threads_get_numbers_of_their_own)
{
    const QString folder = PathOf(QStringLiteral("crashes"));
    std::mutex guard;
    QStringList paths;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const auto path = DiagnosticLog::SaveCrash(QStringLiteral("report"), folder);
                const std::lock_guard lock(guard);
                paths.append(path.value_or(QString()));
            }
        });
    for (auto& thread : threads)
        thread.join();

    QSet<int> numbers;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_GE(CrashNumberOf(path), 1);
        numbers.insert(CrashNumberOf(path));
    }
    EXPECT_EQ(numbers.size(), 20);
}
