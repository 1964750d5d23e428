#include "foundation/ArgumentError.h"
#include "foundation/Regex.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Quillfen;

namespace {

QList<std::pair<qsizetype, qsizetype>> MatchesOf(const Regex& regex, QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    regex.ForEachMatch(text, [&](qsizetype start, qsizetype length) {
        found.append({start, length});
        return true;
    });
    return found;
}

}

TEST(Regex, finds_matches_left_to_right_without_overlap)
{
    const Regex regex(QStringLiteral("aa"));
    EXPECT_EQ(MatchesOf(regex, u"aaaaa"), (QList<std::pair<qsizetype, qsizetype>>{{0, 2}, {2, 2}}));
}

TEST(Regex, an_empty_match_moves_the_scan_on_by_one)
{
    const Regex regex(QStringLiteral("x*"));
    EXPECT_EQ(MatchesOf(regex, u"ab").size(), 3);
}

TEST(Regex, folds_case_by_unicode_rules)
{
    const Regex regex(QStringLiteral("\u00e9t\u00e9"), Regex::Option::CaseInsensitive);
    EXPECT_TRUE(regex.IsMatch(u"\u00c9T\u00c9"));
    EXPECT_FALSE(Regex(QStringLiteral("abc")).IsMatch(u"ABC"));
}

TEST(Regex, word_characters_are_unicode_letters)
{
    const Regex regex(QStringLiteral("(?<!\\w)x(?!\\w)"));
    EXPECT_FALSE(regex.IsMatch(u"\u00e9x"));
    EXPECT_TRUE(regex.IsMatch(u"-x-"));
}

TEST(Regex, escaped_text_matches_only_itself)
{
    const QString texts[] = {QStringLiteral("a.b"), QStringLiteral("(x)"), QStringLiteral("[y]"), QStringLiteral("a+b"),
                             QStringLiteral("\\d"), QStringLiteral(" $^|{}#"), QStringLiteral("caf\u00e9 x")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const Regex regex(Regex::Escape(text));
        EXPECT_EQ(MatchesOf(regex, QStringLiteral("..") + text + QStringLiteral("..")),
                  (QList<std::pair<qsizetype, qsizetype>>{{2, text.size()}}));
    }
    EXPECT_FALSE(Regex(Regex::Escape(u"a.b")).IsMatch(u"axb"));
}

TEST(Regex, replaces_by_group_name)
{
    const Regex regex(QStringLiteral("(?<key>password)=(?<value>[^;]*)"), Regex::Option::CaseInsensitive);
    EXPECT_EQ(regex.Replace(u"Server=x;Password=hunter2;", QStringLiteral("${key}=***")),
              QStringLiteral("Server=x;Password=***;"));
    EXPECT_EQ(regex.Replace(u"nothing here", QStringLiteral("${key}")), QStringLiteral("nothing here"));
}

TEST(Regex, replacing_grows_the_output_as_needed)
{
    const Regex regex(QStringLiteral("a"));
    EXPECT_EQ(regex.Replace(QString(100, QLatin1Char('a')), QStringLiteral("bbbb")), QString(400, QLatin1Char('b')));
}

TEST(Regex, a_runaway_match_fails_closed_at_its_limit)
{
    const Regex regex(QStringLiteral("(a+)+$"), Regex::Option::None, 100'000);
    try {
        regex.IsMatch(QString(40, QLatin1Char('a')) + QLatin1Char('!'));
        FAIL() << "no limit reached";
    } catch (const RegexError& error) {
        EXPECT_TRUE(error.LimitReached());
    }
}

TEST(Regex, a_bad_pattern_is_an_argument_error)
{
    EXPECT_THROW(Regex(QStringLiteral("(")), ArgumentError);
}

TEST(Regex, one_expression_serves_many_threads)
{
    const Regex regex(QStringLiteral("needle"), Regex::Option::CaseInsensitive);
    const QString text = QString(1000, QLatin1Char('x')) + QStringLiteral("NEEDLE");
    std::vector<std::thread> threads;
    std::atomic<int> found = 0;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                found += regex.IsMatch(text) ? 1 : 0;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), 1600);
}

TEST(Regex, lone_surrogates_in_the_text_do_not_break_matching)
{
    QString text = QStringLiteral("ab");
    text.insert(1, QChar(0xD800));
    EXPECT_TRUE(Regex(QStringLiteral("b")).IsMatch(text));
}

TEST(Regex, finds_the_first_match_at_or_after_an_offset)
{
    const Regex regex(QStringLiteral("ab"), Regex::Option::CaseInsensitive);
    const QString text = QStringLiteral("xAbxab");
    struct Case {
        qsizetype offset;
        bool found;
        qsizetype start;
    };
    const Case cases[] = {
        {0, true, 1}, {1, true, 1}, {2, true, 4}, {5, false, 0}, {6, false, 0}, {7, false, 0}, {-1, false, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.offset);
        qsizetype start = -1;
        qsizetype end = -1;
        ASSERT_EQ(regex.FindFrom(text, item.offset, start, end), item.found);
        if (item.found) {
            EXPECT_EQ(start, item.start);
            EXPECT_EQ(end, item.start + 2);
        }
    }
}

TEST(Regex, stops_scanning_when_told_to)
{
    const Regex regex(QStringLiteral("a"));
    int calls = 0;
    regex.ForEachMatch(u"aaaa", [&](qsizetype, qsizetype) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}
