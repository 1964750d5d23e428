#include "search/SearchMatcher.h"
#include "search/TrawlException.h"

#include "foundation/IoPool.h"

#include "SpanPrinting.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace Quillfen::Trawl;

namespace {

const QString TookTooLong =
    QStringLiteral("The search took too long on one line. Search for something more exact, with fewer wildcards.");

// A megabyte-long line of code, as a minified definition might be.
QString LongLine()
{
    const QString piece = QStringLiteral(
        "SELECT c.CustomerId, c.Name, o.OrderId, o.Total FROM dbo.Customer AS c JOIN dbo.[Order] AS o "
        "ON o.CustomerId = c.CustomerId WHERE o.Total > @MinTotal AND c.Region = N'West'; ");
    QString line;
    while (line.size() < 1'000'000)
        line += piece;
    return line;
}

SearchOptions Runaway()
{
    return SearchOptions{.Text = QStringLiteral("a*b*c*d*e*f*g*h*i*j*k"), .WholeWord = true, .Wildcards = true};
}

// Every letter of the runaway search in order, many times over, but never a
// boundary after a "k".
QString RunawayTail()
{
    return QStringLiteral("abcdefghijk").repeated(2000) + QStringLiteral("x");
}

// Outcome of a Find run on another thread, so that a hang fails the test instead
// of stalling the whole run.
struct Outcome {
    bool finished = false;
    QString error;
    qsizetype spans = -1;
};

Outcome FindGuarded(const SearchMatcher& matcher, const QString& text)
{
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    // Copies, so that a thread left behind after a hang touches nothing of the test's.
    std::thread([promise, matcher, text] {
        Outcome outcome{.finished = true};
        try {
            outcome.spans = matcher.Find(text).size();
        } catch (const TrawlException& error) {
            outcome.error = error.Message();
        }
        promise->set_value(outcome);
    }).detach();
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return Outcome{};
    return future.get();
}

}

TEST(SearchMatcher, honest_searches_on_a_megabyte_line_finish)
{
    const QString line = LongLine();
    const SearchOptions searches[] = {
        SearchOptions{.Text = QStringLiteral("CustomerId")},
        SearchOptions{.Text = QStringLiteral("CustomerId"), .WholeWord = true},
        SearchOptions{.Text = QStringLiteral("Cust*Order"), .Wildcards = true},
        SearchOptions{.Text = QStringLiteral("select*from*where"), .Wildcards = true},
        SearchOptions{.Text = QStringLiteral("Cust*Total?"), .WholeWord = true, .Wildcards = true},
        SearchOptions{.Text = QStringLiteral("*West"), .Wildcards = true},
        SearchOptions{.Text = QStringLiteral("NotThere*Anywhere"), .Wildcards = true},
    };
    for (const SearchOptions& options : searches) {
        SCOPED_TRACE(options.Text.toStdString());
        const Outcome outcome = FindGuarded(SearchMatcher(options), line);
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.error, QString());
        if (options.Text != QStringLiteral("NotThere*Anywhere")) {
            EXPECT_GT(outcome.spans, 0);
        }
    }
}

TEST(SearchMatcher, a_runaway_wildcard_search_gives_up_with_a_sentence_and_nothing_partial)
{
    // A whole word at the start, then one long word that nearly matches: the lazy
    // stars try every way of placing the letters in it before giving up.
    const SearchOptions options = Runaway();
    const QString line = QStringLiteral("abcdefghijk ") + RunawayTail();
    const Outcome outcome = FindGuarded(SearchMatcher(options), line);
    ASSERT_TRUE(outcome.finished) << "still running after a minute";
    EXPECT_EQ(outcome.error, TookTooLong);
    EXPECT_EQ(outcome.spans, -1);
}

TEST(SearchMatcher, its_error_crosses_the_pool_as_itself)
{
    const SearchMatcher matcher(Runaway());
    const QString line = RunawayTail();
    QFuture<qsizetype> future = Quillfen::Core::RunOnPool([&] { return matcher.Find(line).size(); });
    try {
        Quillfen::Core::Await(future);
        FAIL() << "no error";
    } catch (const TrawlException& error) {
        EXPECT_EQ(error.Message(), TookTooLong);
    }
}
