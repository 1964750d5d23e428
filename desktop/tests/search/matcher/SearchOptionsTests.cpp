#include "search/SearchKind.h"
#include "search/SearchOptions.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Trawl;

TEST(SearchOptions, defaults_search_everything_everywhere_for_nothing_yet)
{
    const SearchOptions options;
    EXPECT_TRUE(options.Text.isEmpty());
    EXPECT_EQ(options.Kinds.size(), 8);
    for (const SearchKind kind : AllSearchKinds)
        EXPECT_TRUE(options.Kinds.contains(kind)) << static_cast<int>(kind);
    EXPECT_TRUE(options.Names);
    EXPECT_TRUE(options.Columns);
    EXPECT_TRUE(options.Code);
    EXPECT_FALSE(options.MatchCase);
    EXPECT_FALSE(options.WholeWord);
    EXPECT_FALSE(options.Wildcards);
    EXPECT_EQ(options.MaxMatches, 2000);
}

TEST(SearchOptions, fields_not_given_keep_their_defaults)
{
    const SearchOptions options{.Text = QStringLiteral(" x "), .Kinds = {SearchKind::View}, .Wildcards = true};
    EXPECT_EQ(options.Text, QStringLiteral(" x "));
    EXPECT_EQ(options.Kinds, QSet<SearchKind>{SearchKind::View});
    EXPECT_TRUE(options.Names && options.Columns && options.Code);
    EXPECT_FALSE(options.MatchCase || options.WholeWord);
    EXPECT_EQ(options.MaxMatches, 2000);
    EXPECT_NE(options, SearchOptions{});
    EXPECT_EQ(options, options);
}

TEST(SearchKind, only_views_procedures_functions_and_triggers_have_code)
{
    EXPECT_EQ(static_cast<int>(SearchKind::Type), 7);
    for (const SearchKind kind : AllSearchKinds) {
        const bool expected = kind == SearchKind::View || kind == SearchKind::Procedure || kind == SearchKind::Function
            || kind == SearchKind::Trigger;
        EXPECT_EQ(HasCode(kind), expected) << static_cast<int>(kind);
    }
}
