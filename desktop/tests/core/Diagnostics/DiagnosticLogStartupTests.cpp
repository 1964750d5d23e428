#include "LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Quillfen::Core::Diagnostics::DiagnosticLog;

// Whether the environment turns the log on is decided once, when the log is first
// used, so it can only be seen in a fresh process: these tests run this program
// again with a filter that picks the child test below.

namespace {

const char ChildSwitch[] = "QUILLFEN_TEST_STARTUP_CHILD";

struct ChildRun {
    int exitCode;
    QString output;
};

ChildRun RunChild(const QString& dataHome, const QString& diagnostics, bool expectOn)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("QUILLFEN_DIAGNOSTICS"), diagnostics);
    environment.insert(QString::fromLatin1(ChildSwitch), expectOn ? QStringLiteral("on") : QStringLiteral("off"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DiagnosticLogStartupChild.*")});
    // A generous bound that only guards against a hang.
    if (!child.waitForFinished(60'000)) {
        child.kill();
        child.waitForFinished(5'000);
        return {-1, QStringLiteral("the child did not finish")};
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, QString::fromUtf8(child.readAll())};
}

}

TEST(DiagnosticLogStartup, the_environment_turns_the_log_on_at_first_use)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());

    const ChildRun run = RunChild(dataHome.path(), QStringLiteral(" TRUE "), true);

    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QDir logs(dataHome.filePath(QStringLiteral("Quillfen/logs")));
    const QStringList files = logs.entryList({QStringLiteral("CoreDiagnosticsTests-*.log")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QStringList lines = LogFiles::LinesOf(logs.filePath(files.first()));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("[Sql] first line")));
    // A fresh process numbers its crash reports from 1.
    EXPECT_EQ(logs.entryList({QStringLiteral("crash-CoreDiagnosticsTests-*-1.log")}, QDir::Files).size(), 1);
    EXPECT_EQ(logs.entryList({QStringLiteral("crash-CoreDiagnosticsTests-*-2.log")}, QDir::Files).size(), 1);
}

TEST(DiagnosticLogStartup, other_values_of_the_environment_leave_the_log_off)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());

    const ChildRun run = RunChild(dataHome.path(), QStringLiteral("enabled"), false);

    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QDir logs(dataHome.filePath(QStringLiteral("Quillfen/logs")));
    EXPECT_TRUE(logs.entryList({QStringLiteral("CoreDiagnosticsTests-*.log")}, QDir::Files).isEmpty());
    EXPECT_EQ(logs.entryList({QStringLiteral("crash-CoreDiagnosticsTests-*-1.log")}, QDir::Files).size(), 1);
}

// Runs only as the child of the tests above.
TEST(DiagnosticLogStartupChild, reports_what_the_environment_asked_for)
{
    const QString expected = qEnvironmentVariable(ChildSwitch);
    if (expected.isEmpty())
        GTEST_SKIP() << "runs only as the child of the start-up tests";

    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("first line"));
    EXPECT_EQ(DiagnosticLog::IsOn(), expected == QStringLiteral("on"));
    EXPECT_TRUE(DiagnosticLog::SaveCrash(QStringLiteral("one")));
    EXPECT_TRUE(DiagnosticLog::SaveCrash(QStringLiteral("two")));
    if (expected == QStringLiteral("on")) {
        const auto path = DiagnosticLog::FilePath();
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->startsWith(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Quillfen/logs/"))));
    }
}
