#include "search/SearchMatcher.h"
#include "search/TrawlException.h"

#include "foundation/InvalidOperationError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Trawl;

namespace {

const QString TypeSomething = QStringLiteral("Type what to search for.");
const QString OneLine = QStringLiteral("Search for text on one line. A search never matches across lines.");
const QString MoreThanWildcards = QStringLiteral("Search for more than wildcards, such as Cust* or *Order?.");

struct RefusedCase {
    const char16_t* text;
    bool wildcards;
    const QString* message;
};

}

TEST(SearchMatcher, refuses_a_text_it_cannot_search_for_with_a_sentence)
{
    const RefusedCase cases[] = {
        {u"", false, &TypeSomething},
        {u"   \t ", false, &TypeSomething},
        {u"\u00a0\u2003", true, &TypeSomething},
        // Line breaks are white space too, so blank wins over the line break, and
        // the line break over the wildcards.
        {u" \r\n ", false, &TypeSomething},
        {u"\r", true, &TypeSomething},
        {u"Cust\rOrder", false, &OneLine},
        {u"Cust\nOrder", false, &OneLine},
        {u"Cust\r\n", false, &OneLine},
        {u"*\r", true, &OneLine},
        {u"*", true, &MoreThanWildcards},
        {u"?*?", true, &MoreThanWildcards},
        {u"* ?", true, &MoreThanWildcards},
        {u"\t*\t", true, &MoreThanWildcards},
    };
    for (const RefusedCase& item : cases) {
        const QString text = QString::fromUtf16(item.text);
        SCOPED_TRACE(text.toStdString() + (item.wildcards ? " with wildcards" : ""));
        try {
            SearchMatcher matcher(SearchOptions{.Text = text, .Wildcards = item.wildcards});
            ADD_FAILURE() << "accepted";
        } catch (const TrawlException& error) {
            EXPECT_EQ(error.Message(), *item.message);
        }
    }
}

TEST(SearchMatcher, accepts_stars_and_question_marks_as_plain_text_without_wildcards)
{
    const char16_t* texts[] = {u"*", u"?*?", u"* ?", u" x "};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_NO_THROW(SearchMatcher(SearchOptions{.Text = QString::fromUtf16(text)}));
    }
    EXPECT_NO_THROW(SearchMatcher(SearchOptions{.Text = QStringLiteral("* x"), .Wildcards = true}));
}

TEST(SearchMatcher, the_error_is_its_own_kind_and_carries_no_inner_error)
{
    static_assert(std::is_base_of_v<Quillfen::Error, TrawlException>);
    static_assert(!std::is_base_of_v<Quillfen::InvalidOperationError, TrawlException>);
    const TrawlException error(QStringLiteral("Pick the databases to search."));
    EXPECT_EQ(error.Message(), QStringLiteral("Pick the databases to search."));
    EXPECT_EQ(error.Inner(), nullptr);
    EXPECT_EQ(error.TypeName(), QStringLiteral("TrawlException"));
}
