#include "search/SearchMatcher.h"

#include "SpanPrinting.h"
#include "support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

using namespace Quillfen::Trawl;

namespace {

using Spans = QList<MatchSpan>;

struct FindCase {
    const char* why;
    SearchOptions options;
    const char16_t* text;
    Spans expected;
};

SearchOptions Literal(const char16_t* text)
{
    return SearchOptions{.Text = QString::fromUtf16(text)};
}

SearchOptions Wild(const char16_t* text)
{
    return SearchOptions{.Text = QString::fromUtf16(text), .Wildcards = true};
}

SearchOptions Word(const char16_t* text)
{
    return SearchOptions{.Text = QString::fromUtf16(text), .WholeWord = true};
}

SearchOptions Cased(const char16_t* text)
{
    return SearchOptions{.Text = QString::fromUtf16(text), .MatchCase = true};
}

void RunCases(const std::vector<FindCase>& cases)
{
    for (const FindCase& item : cases) {
        SCOPED_TRACE(std::string(item.why) + ": '" + item.options.Text.toStdString() + "' in '"
                     + QString::fromUtf16(item.text).toStdString() + "'");
        const SearchMatcher matcher(item.options);
        EXPECT_EQ(matcher.Find(QString::fromUtf16(item.text)), item.expected);
    }
}

}

TEST(SearchMatcher, finds_literal_text_left_to_right_without_overlap)
{
    RunCases({
        {"a leading blank is part of the text", Literal(u" Cust"), u"Cust MyCust Cust", {{11, 5}}},
        {"no overlap", Literal(u"aa"), u"aaaaa", {{0, 2}, {2, 2}}},
        {"nothing found", Literal(u"Order"), u"Customer", {}},
        {"empty text", Literal(u"Order"), u"", {}},
        {"case ignored", Literal(u"cust"), u"CUST Cust", {{0, 4}, {5, 4}}},
        {"case ignored beyond ASCII", Literal(u"\u00e9t\u00e9"), u"L'\u00c9T\u00c9", {{2, 3}}},
        {"case kept", Cased(u"cust"), u"CUST Cust cust", {{10, 4}}},
        {"dot", Literal(u"a.b"), u"axb a.b", {{4, 3}}},
        {"parentheses", Literal(u"(x)"), u"x (x)", {{2, 3}}},
        {"brackets", Literal(u"[y]"), u"y [y]", {{2, 3}}},
        {"plus", Literal(u"a+b"), u"aab a+b", {{4, 3}}},
        {"backslash d", Literal(u"\\d"), u"5 \\d", {{2, 2}}},
        {"dollar and caret", Literal(u"^$"), u"x^$", {{1, 2}}},
        {"star without wildcards", Literal(u"*"), u"a*b", {{1, 1}}},
        {"question mark without wildcards", Literal(u"a?"), u"ab a?", {{3, 2}}},
        {"counted in UTF-16 units", Literal(u"x"), u"\U0001F600x\U0001F600x", {{2, 1}, {5, 1}}},
        {"a pair of surrogates is one letter", Literal(u"\U0001F600"), u"a\U0001F600", {{1, 2}}},
        {"a lone surrogate in the search finds nothing", Literal(u"a\xd800"), u"a\xd800", {}},
    });
}

TEST(SearchMatcher, expands_wildcards_within_one_line)
{
    RunCases({
        {"a trailing star adds nothing", Wild(u"Cust*"), u"CustomerCust", {{0, 4}, {8, 4}}},
        {"a leading star reaches back to the start", Wild(u"*Order"), u"NewOrder", {{0, 8}}},
        {"a leading star reaches back to the previous match", Wild(u"*Order"), u"OrderX NewOrder", {{0, 5}, {5, 10}}},
        {"a star is as short as possible", Wild(u"a*b"), u"axxbyyb", {{0, 4}}},
        {"a star stops at line breaks", Wild(u"a*b"), u"a\nb a\r\nb", {}},
        {"a question mark is one character", Wild(u"C?st"), u"Cust Cst Cxxst", {{0, 4}}},
        {"a question mark never takes a line break", Wild(u"a?b"), u"a\nb a\rb axb", {{8, 3}}},
        {"a question mark takes a whole letter beyond the BMP", Wild(u"a?b"), u"a\U0001F600b", {{0, 4}}},
        {"other marks stay literal", Wild(u"(*)"), u"f(x) g()", {{1, 3}, {6, 2}}},
    });
}

TEST(SearchMatcher, whole_words_do_not_touch_word_characters_or_sql_sigils)
{
    RunCases({
        {"after a dot", Word(u"Cust"), u"dbo.Cust", {{4, 4}}},
        {"in brackets", Word(u"Cust"), u"[Cust]", {{1, 4}}},
        {"before a parenthesis", Word(u"Cust"), u"Cust(", {{0, 4}}},
        {"the whole text", Word(u"Cust"), u"Cust", {{0, 4}}},
        {"part of a longer name", Word(u"Cust"), u"Customer", {}},
        {"a variable", Word(u"Cust"), u"@Cust", {}},
        {"a temporary table", Word(u"Cust"), u"#Cust", {}},
        {"a name with a dollar", Word(u"Cust"), u"Cust$1", {}},
        {"after an underscore", Word(u"Cust"), u"My_Cust", {}},
        {"after a letter beyond ASCII", Word(u"Cust"), u"\u00e9Cust", {}},
        {"after a digit", Word(u"Cust"), u"1Cust", {}},
        {"the sigil may be searched itself", Word(u"@Cust"), u"x @Cust @Custy", {{2, 5}}},
        // The star stretches to reach a boundary rather than stopping short of one.
        {"with wildcards", SearchOptions{.Text = QStringLiteral("Cust*"), .WholeWord = true, .Wildcards = true},
         u"Customer Cust", {{0, 8}, {9, 4}}},
    });
}

TEST(SearchMatcher, folds_case_the_same_under_any_user_locale)
{
    const SearchOptions options = Literal(u"title id");
    const QString text = QStringLiteral("TITLE ID, Title Id, t\u0130tle \u0131d");
    const Spans before = SearchMatcher(options).Find(text);
    ASSERT_EQ(before, (Spans{{0, 8}, {10, 8}}));

    const QLocale saved;
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    const Spans after = SearchMatcher(options).Find(text);
    const Spans cased = SearchMatcher(SearchOptions{.Text = QStringLiteral("TITLE"), .MatchCase = true}).Find(text);
    QLocale::setDefault(saved);
    std::setlocale(LC_ALL, savedC.c_str());

    EXPECT_EQ(after, before);
    EXPECT_EQ(cased, (Spans{{0, 5}}));
}

TEST(SearchMatcher, spans_are_ordered_and_never_overlap)
{
    const char16_t* patterns[] = {u"a", u"aa", u"a*a", u"a?", u"*a?"};
    const QString text = QStringLiteral("aaaa baaab aXa\taa");
    for (const char16_t* pattern : patterns) {
        SCOPED_TRACE(QString::fromUtf16(pattern).toStdString());
        const Spans spans = SearchMatcher(Wild(pattern)).Find(text);
        ASSERT_FALSE(spans.isEmpty());
        for (qsizetype i = 0; i < spans.size(); ++i) {
            EXPECT_GE(spans[i].Length, 1);
            EXPECT_LE(spans[i].Start + spans[i].Length, text.size());
            if (i > 0) {
                EXPECT_GE(spans[i].Start, spans[i - 1].Start + spans[i - 1].Length);
            }
        }
    }
}

TEST(SearchMatcher, one_matcher_serves_many_threads_at_once)
{
    const SearchMatcher matcher(Word(u"CustomerId"));
    const QString line = QStringLiteral("SELECT c.CustomerId, o.CustomerIdx FROM dbo.Customer c -- CustomerId");
    const Spans expected = {{9, 10}, {58, 10}};
    ASSERT_EQ(matcher.Find(line), expected);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (matcher.Find(line) != expected)
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
