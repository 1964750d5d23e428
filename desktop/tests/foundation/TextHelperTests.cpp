#include "foundation/CountedWords.h"
#include "foundation/InvariantFormat.h"
#include "foundation/LineSplitter.h"
#include "foundation/OrdinalIgnoreCase.h"

#include "support/QtPrinters.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Quillfen;

TEST(LineSplitter, splits_at_every_kind_of_line_end)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\r"), {QString(), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
}

TEST(LineSplitter, numbers_lines_from_one)
{
    QList<int> numbers;
    ForEachLine(u"a\rb\r\nc", [&](int number, QStringView) { numbers.append(number); });
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3}));
}

TEST(OrdinalIgnoreCase, folds_each_unit_by_simple_upper_casing)
{
    struct Case {
        QString left;
        QString right;
        bool equal;
    };
    const Case cases[] = {
        {QStringLiteral("Server01"), QStringLiteral("SERVER01"), true},
        {QStringLiteral("i"), QStringLiteral("I"), true},
        {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9"), true},
        {QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE"), false},
        {QStringLiteral("abc"), QStringLiteral("abcd"), false},
        {QString(), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left.toStdString() + " / " + c.right.toStdString());
        EXPECT_EQ(EqualsOrdinalIgnoreCase(c.left, c.right), c.equal);
        if (c.equal) {
            EXPECT_EQ(HashOrdinalIgnoreCase(c.left), HashOrdinalIgnoreCase(c.right));
        }
    }
    EXPECT_LT(CompareOrdinalIgnoreCase(u"abc", u"ABD"), 0);
    EXPECT_GT(CompareOrdinalIgnoreCase(u"b", u"A"), 0);
}

TEST(CountedWords, uses_the_singular_for_one_and_the_locale_for_digits)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CountedWords(1, QStringLiteral("match"), QStringLiteral("matches")), QStringLiteral("1 match"));
    EXPECT_EQ(CountedWords(0, QStringLiteral("match"), QStringLiteral("matches")), QStringLiteral("0 matches"));
    EXPECT_EQ(CountedWords(2345, QStringLiteral("object"), QStringLiteral("objects")), QStringLiteral("2,345 objects"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CountedWords(2345, QStringLiteral("object"), QStringLiteral("objects")), QStringLiteral("2.345 objects"));
    QLocale::setDefault(saved);
}

TEST(InvariantFormat, writes_log_times_in_utc_with_milliseconds)
{
    const QDateTime time(QDate(2026, 3, 7), QTime(4, 5, 6, 7), QTimeZone(3600));
    EXPECT_EQ(UtcLogTime(time), QStringLiteral("2026-03-07 03:05:06.007"));
}

TEST(InvariantFormat, writes_the_offset_with_sign_hours_and_minutes)
{
    const QDateTime time = QDateTime::currentDateTime();
    const QString offset = UtcOffset(time);
    ASSERT_EQ(offset.size(), 6);
    EXPECT_TRUE(offset[0] == QLatin1Char('+') || offset[0] == QLatin1Char('-'));
    EXPECT_EQ(offset[3], QLatin1Char(':'));
    const int minutes = offset.mid(1, 2).toInt() * 60 + offset.mid(4, 2).toInt();
    EXPECT_EQ(minutes * 60 * (offset[0] == QLatin1Char('-') ? -1 : 1), time.offsetFromUtc());
}

TEST(InvariantFormat, local_stamps_ignore_the_user_locale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime time(QDate(2026, 12, 16), QTime(9, 8, 7));
    EXPECT_EQ(LocalStamp(time, QStringLiteral("yyyyMMdd-HHmmss")), QStringLiteral("20261216-090807"));
    QLocale::setDefault(saved);
}
