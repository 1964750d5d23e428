#include "DiagnosticLogFixture.h"
#include "LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using Quillfen::Core::Diagnostics::DiagnosticLog;

namespace {

// Makes a file whose last-write time lies the given minutes before one fixed moment,
// so that two files given the same minutes get exactly the same time.
void MakeFile(const QString& path, int minutesAgo)
{
    static const QDateTime moment = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.setFileTime(moment.addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
    file.close();
}

}

class DiagnosticLogPruneTest : public DiagnosticLogTest {
protected:
    void SetUp() override
    {
        DiagnosticLogTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(LogsFolder()));
    }

    QString InLogs(const QString& name) const { return LogsFolder() + QLatin1Char('/') + name; }

    // Ten earlier files of one prefix: eight with times of their own and, oldest of
    // all, two with one and the same time, which their names must order.
    void MakeTenEarlier(const QString& prefix)
    {
        for (int i = 1; i <= 8; ++i)
            MakeFile(InLogs(prefix + QStringLiteral("2020010%1-120000-000-1.log").arg(i)), 100 - i);
        MakeFile(InLogs(prefix + QStringLiteral("tie-b.log")), 500);
        MakeFile(InLogs(prefix + QStringLiteral("tie-a.log")), 500);
    }

    // Files pruning must never touch: other programs, other kinds, other endings, folders.
    QStringList MakeBystanders()
    {
        const QStringList names = {QStringLiteral("OtherTool-20200101-120000-000-1.log"),
                                   QStringLiteral("CoreDiagnosticsTests_x-20200101-120000-000-1.log"),
                                   QStringLiteral("CoreDiagnosticsTests-notes.txt"), QStringLiteral("last-crash.txt")};
        for (const QString& name : names)
            MakeFile(InLogs(name), 9000);
        EXPECT_TRUE(QDir().mkpath(InLogs(QStringLiteral("CoreDiagnosticsTests-old.log"))));
        return names;
    }
};

TEST_F(DiagnosticLogPruneTest, turning_on_keeps_the_nine_newest_earlier_logs_of_this_program_only)
{
    MakeTenEarlier(QStringLiteral("CoreDiagnosticsTests-"));
    MakeTenEarlier(QStringLiteral("crash-CoreDiagnosticsTests-"));
    const QStringList bystanders = MakeBystanders();

    const auto path = DiagnosticLog::TurnOn();
    ASSERT_TRUE(path);

    // The oldest pair shares one time; the greater name counts as the newer.
    EXPECT_FALSE(QFileInfo::exists(InLogs(QStringLiteral("CoreDiagnosticsTests-tie-a.log"))));
    EXPECT_TRUE(QFileInfo::exists(InLogs(QStringLiteral("CoreDiagnosticsTests-tie-b.log"))));
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(QFileInfo::exists(InLogs(QStringLiteral("CoreDiagnosticsTests-2020010%1-120000-000-1.log").arg(i))));
    EXPECT_TRUE(QFileInfo::exists(*path));
    EXPECT_EQ(FilesIn(LogsFolder()).filter(QStringLiteral("crash-")).size(), 10);
    for (const QString& name : bystanders)
        EXPECT_TRUE(QFileInfo::exists(InLogs(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(InLogs(QStringLiteral("CoreDiagnosticsTests-old.log"))).isDir());
}

TEST_F(DiagnosticLogPruneTest, saving_a_crash_keeps_the_nine_newest_earlier_reports_of_this_program_only)
{
    MakeTenEarlier(QStringLiteral("crash-CoreDiagnosticsTests-"));
    MakeTenEarlier(QStringLiteral("CoreDiagnosticsTests-"));
    const QStringList bystanders = MakeBystanders();

    const auto path = DiagnosticLog::SaveCrash(QStringLiteral("report"));
    ASSERT_TRUE(path);

    EXPECT_FALSE(QFileInfo::exists(InLogs(QStringLiteral("crash-CoreDiagnosticsTests-tie-a.log"))));
    EXPECT_TRUE(QFileInfo::exists(InLogs(QStringLiteral("crash-CoreDiagnosticsTests-tie-b.log"))));
    EXPECT_TRUE(QFileInfo::exists(*path));
    EXPECT_EQ(FilesIn(LogsFolder()).filter(QStringLiteral("crash-")).size(), 10);
    EXPECT_EQ(FilesIn(LogsFolder()).filter(QRegularExpression(QStringLiteral("^CoreDiagnosticsTests-.*\\.log$"))).size(), 10);
    for (const QString& name : bystanders)
        EXPECT_TRUE(QFileInfo::exists(InLogs(name))) << name.toStdString();
}
