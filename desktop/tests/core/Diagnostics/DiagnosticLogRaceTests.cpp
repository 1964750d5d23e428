#include "DiagnosticLogFixture.h"
#include "LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <vector>

using Quillfen::Core::Diagnostics::DiagnosticLog;
using namespace LogFiles;

TEST_F(DiagnosticLogTest, many_writers_and_racing_turn_offs_never_break_or_misplace_a_line)
{
    ASSERT_TRUE(DiagnosticLog::TurnOn());
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t, &done] {
            for (int i = 0; i < 2000 && !done.load(); ++i) {
                DiagnosticLog::Write(QStringLiteral("Task"), QStringLiteral("writer %1 line %2 Password=x;").arg(t).arg(i));
                if (i % 7 == 0)
                    DiagnosticLog::Error(QStringLiteral("Sql"), QStringLiteral("Step %1").arg(i), std::runtime_error("lost"));
            }
        });
    for (int round = 0; round < 8; ++round) {
        std::this_thread::yield();
        DiagnosticLog::TurnOff();
        std::this_thread::yield();
        ASSERT_TRUE(DiagnosticLog::TurnOn());
    }
    done = true;
    for (auto& writer : writers)
        writer.join();
    DiagnosticLog::TurnOff();

    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z ("
                                                "\\[Task\\] writer \\d line \\d+ Password=\\*\\*\\*;|"
                                                "\\[Sql\\] Step \\d+ failed: std::runtime_error: lost|"
                                                "\\[Log\\] Diagnostics turned off\\.)$"));
    const QStringList files = FilesIn(LogsFolder());
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QStringList lines = LinesOf(LogsFolder() + QLatin1Char('/') + name);
        ASSERT_GE(lines.size(), 5);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Quillfen diagnostics log for ")));
        for (const QString& text : lines.mid(4))
            ASSERT_TRUE(line.match(text).hasMatch()) << text.toStdString();
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("[Log] Diagnostics turned off.")));
        EXPECT_EQ(lines.filter(QStringLiteral("Diagnostics turned off.")).size(), 1);
    }
}

namespace {

// Lowers this process's file-size limit for its lifetime, so that writes past the
// limit fail as they would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

}

TEST_F(DiagnosticLogTest, a_failed_line_write_turns_the_log_off_without_a_word)
{
    const auto path = DiagnosticLog::TurnOn();
    ASSERT_TRUE(path);
    const auto headerSize = static_cast<rlim_t>(BytesOf(*path).size());
    {
        const FileSizeLimit limit(headerSize + 10);
        EXPECT_NO_THROW(DiagnosticLog::Write(QStringLiteral("Sql"), QString(200, QLatin1Char('x'))));
    }

    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::FilePath(), std::nullopt);
    const QByteArray left = BytesOf(*path);
    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("after"));
    DiagnosticLog::TurnOff();
    EXPECT_EQ(BytesOf(*path), left);
    EXPECT_EQ(FilesIn(LogsFolder()).size(), 1);
}
