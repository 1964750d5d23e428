#include "DiagnosticLogFixture.h"
#include "LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"
#include "foundation/ArgumentError.h"
#include "foundation/IoError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

using Quillfen::Core::Diagnostics::DiagnosticLog;
using namespace LogFiles;

namespace {

QString Pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

}

TEST_F(DiagnosticLogTest, stays_silent_and_creates_nothing_while_off)
{
    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("Opening db1"));
    DiagnosticLog::Error(QStringLiteral("Sql"), QStringLiteral("Opening db1"), std::runtime_error("no"));
    DiagnosticLog::Error(QStringLiteral("Sql"), QStringLiteral("Opening db1"),
                         std::make_exception_ptr(std::runtime_error("no")));

    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::FilePath(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("Quillfen"))));
}

TEST_F(DiagnosticLogTest, opens_one_private_file_with_its_header_however_often_it_is_turned_on)
{
    const auto path = DiagnosticLog::TurnOn();
    ASSERT_TRUE(path);
    EXPECT_EQ(DiagnosticLog::TurnOn(), path);
    EXPECT_TRUE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::FilePath(), path);

    const QFileInfo file(*path);
    EXPECT_EQ(file.absolutePath(), LogsFolder());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^CoreDiagnosticsTests-\\d{8}-\\d{6}-\\d{3}-%1\\.log$").arg(Pid()))
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    EXPECT_EQ(FilesIn(LogsFolder()), QStringList{file.fileName()});
    EXPECT_EQ(ModeOf(*path), 0600u);
    EXPECT_EQ(ModeOf(LogsFolder()), 0700u);
    EXPECT_EQ(ModeOf(PathOf(QStringLiteral("Quillfen"))), 0700u);

    const QByteArray bytes = BytesOf(*path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    const QStringList lines = LinesOf(*path);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillfen diagnostics log for CoreDiagnosticsTests (\\d+\\.\\d+\\.\\d+|unknown)$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d, process %1$").arg(Pid()))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^System: .+ \\(.+\\), .+$")).match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Passwords, connection strings, tokens and row values are never written here. Times are UTC."));
}

TEST_F(DiagnosticLogTest, writes_each_line_with_its_utc_time_area_and_scrubbed_message)
{
    const auto path = DiagnosticLog::TurnOn();
    ASSERT_TRUE(path);

    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("Opening Server=db;Password=p4ss;Encrypt=True"));
    DiagnosticLog::Write(QStringLiteral("Token"), std::nullopt);
    DiagnosticLog::Write(QStringLiteral("Azure"), std::optional<QString>());
    DiagnosticLog::Write(QStringLiteral("Update"), std::optional<QString>(QStringLiteral("Checked")));
    DiagnosticLog::Write(QStringLiteral("Screen"), QStringLiteral("first\r\n  second"));

    const QStringList lines = LinesOf(*path).mid(4);
    ASSERT_EQ(lines.size(), 6);
    struct Expected {
        QString area;
        QString rest;
    };
    const Expected expected[] = {
        {QStringLiteral("Sql"), QStringLiteral("Opening Server=db;Password=\\*\\*\\*;Encrypt=True")},
        {QStringLiteral("Token"), QString()},
        {QStringLiteral("Azure"), QString()},
        {QStringLiteral("Update"), QStringLiteral("Checked")},
        {QStringLiteral("Screen"), QStringLiteral("first")},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_TRUE(LinePattern(expected[i].area, expected[i].rest).match(lines[i]).hasMatch());
    }
    EXPECT_EQ(lines[5], QStringLiteral("  second"));
    EXPECT_FALSE(BytesOf(*path).contains("p4ss"));
}

TEST_F(DiagnosticLogTest, turning_off_ends_the_file_with_a_last_line_and_the_next_turn_on_starts_another)
{
    const auto first = DiagnosticLog::TurnOn();
    ASSERT_TRUE(first);
    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("one"));
    DiagnosticLog::TurnOff();

    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::FilePath(), std::nullopt);
    const QByteArray closed = BytesOf(*first);
    EXPECT_TRUE(LinePattern(QStringLiteral("Log"), QStringLiteral("Diagnostics turned off\\.")).match(LinesOf(*first).last()).hasMatch());

    DiagnosticLog::TurnOff();
    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("while off"));
    EXPECT_EQ(BytesOf(*first), closed);

    const auto second = DiagnosticLog::TurnOn();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(BytesOf(*first), closed);
    EXPECT_EQ(FilesIn(LogsFolder()).size(), 2);
}

TEST_F(DiagnosticLogTest, every_turn_on_starts_a_file_of_its_own_even_within_one_millisecond)
{
    // Turning on and off in a tight loop lands several turn-ons in one millisecond.
    QStringList paths;
    for (int i = 0; i < 15; ++i) {
        const auto path = DiagnosticLog::TurnOn();
        ASSERT_TRUE(path);
        paths.append(*path);
        DiagnosticLog::TurnOff();
    }

    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    QStringList newest;
    for (const QString& path : paths.mid(5))
        newest.append(QFileInfo(path).fileName());
    newest.sort();
    EXPECT_EQ(FilesIn(LogsFolder()), newest);
    for (const QString& path : paths.mid(5)) {
        SCOPED_TRACE(path.toStdString());
        const QStringList lines = LinesOf(path);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_TRUE(lines[4].endsWith(QStringLiteral("[Log] Diagnostics turned off.")));
    }
}

TEST_F(DiagnosticLogTest, gives_nothing_and_stays_off_when_the_folder_cannot_be_made)
{
    QFile blocker(PathOf(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString below = PathOf(QStringLiteral("blocker/logs"));

    EXPECT_EQ(DiagnosticLog::TurnOn(below), std::nullopt);
    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::FilePath(), std::nullopt);
    EXPECT_EQ(DiagnosticLog::SaveCrash(QStringLiteral("report"), below), std::nullopt);

    // The default folder, when the application data folder is a file.
    QFile appData(PathOf(QStringLiteral("Quillfen")));
    ASSERT_TRUE(appData.open(QIODevice::WriteOnly));
    appData.close();
    EXPECT_EQ(DiagnosticLog::TurnOn(), std::nullopt);
    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::SaveCrash(QStringLiteral("report")), std::nullopt);
}

TEST_F(DiagnosticLogTest, refuses_a_folder_that_is_no_path)
{
    const QString invalid[] = {QString(), QStringLiteral(""), QStringLiteral("logs") + QChar(u'\0') + QStringLiteral("x")};
    for (const QString& folder : invalid) {
        SCOPED_TRACE(folder.size());
        EXPECT_THROW(DiagnosticLog::TurnOn(folder), Quillfen::ArgumentError);
        EXPECT_THROW(DiagnosticLog::SaveCrash(QStringLiteral("report"), folder), Quillfen::ArgumentError);
    }
    EXPECT_FALSE(DiagnosticLog::IsOn());
}

TEST_F(DiagnosticLogTest, an_open_log_answers_before_the_folder_is_checked_and_a_crash_line_before_its_file)
{
    const auto log = DiagnosticLog::TurnOn();
    ASSERT_TRUE(log);
    const QString invalid = QStringLiteral("logs") + QChar(u'\0') + QStringLiteral("x");

    EXPECT_EQ(DiagnosticLog::TurnOn(invalid), log);
    EXPECT_THROW(DiagnosticLog::SaveCrash(QStringLiteral("Unhandled: password=pw1"), invalid),
                 Quillfen::ArgumentError);

    EXPECT_TRUE(DiagnosticLog::IsOn());
    EXPECT_EQ(LinesOfArea(*log, QStringLiteral("Crash")), QStringList{QStringLiteral("Unhandled: password=***")});
}

TEST(DiagnosticLogRules, the_environment_asks_for_the_log_with_one_of_four_words)
{
    struct Case {
        std::optional<QString> value;
        bool asked;
    };
    const Case cases[] = {
        {QStringLiteral("  TRUE  "), true}, {QStringLiteral("On"), true},  {QStringLiteral("1"), true},
        {QStringLiteral("yes"), true},      {QStringLiteral("\ton\n"), true}, {QStringLiteral("2"), false},
        {QStringLiteral("enabled"), false}, {QStringLiteral(""), false},    {QStringLiteral("   "), false},
        {std::nullopt, false},              {QStringLiteral("o n"), false}, {QStringLiteral("truey"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value->toStdString() : std::string("nothing"));
        EXPECT_EQ(DiagnosticLog::IsAskedFor(c.value), c.asked);
    }
}

TEST(DiagnosticLogRules, the_app_name_keeps_letters_digits_and_dots_only)
{
    const QString original = QCoreApplication::applicationName();
    struct Case {
        QString program;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("QuillfenTrawl"), QStringLiteral("QuillfenTrawl")},
        {QStringLiteral("My Tool-2.1"), QStringLiteral("My_Tool_2.1")},
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("Caf\u00e9\u0663"), QStringLiteral("Caf\u00e9\u0663")},
        {QStringLiteral("x\u00b2"), QStringLiteral("x_")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        QCoreApplication::setApplicationName(c.program);
        EXPECT_EQ(DiagnosticLog::AppName(), c.name);
    }
    QCoreApplication::setApplicationName(original);
}
