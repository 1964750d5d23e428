#include "SearchServerFixture.h"

#include "foundation/ArgumentError.h"
#include "foundation/OperationCanceled.h"
#include "search/SearchReport.h"
#include "search/TrawlException.h"
#include "sql/SqlPasswordRequiredException.h"

#include "support/QtPrinters.h"

#include <QLocale>

#include <chrono>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Trawl;
using namespace Quillfen::Trawl::Testing;
using Quillfen::Sql::SqlSignIn;
using Quillfen::Sql::SqlTarget;

namespace {

class TrawlSearch : public SearchServerFixture {
protected:
    static SearchOptions Customer()
    {
        SearchOptions options;
        options.Text = QStringLiteral("Customer");
        return options;
    }

    static bool IsCatalogBatch(const Server::ReceivedRequest& request)
    {
        return request.Text.contains(QStringLiteral("FROM sys.sql_modules")) || request.Text.contains(QStringLiteral("sys.sql_modules"));
    }
};

QStringList DatabasesOf(const SearchResult& result)
{
    QStringList names;
    for (const DatabaseSearch& database : result.Databases)
        names.append(database.Target.Database());
    return names;
}

}

TEST_F(TrawlSearch, searches_six_databases_at_most_four_at_once_in_target_order)
{
    // Slow catalogs keep several databases busy at the same time.
    Server::FaultPlan slow;
    slow.Kind = Server::FaultKind::SlowStreaming;
    slow.Delay = std::chrono::milliseconds(30);
    TestServer().SetFaultFor([](const Server::ReceivedRequest& request) { return IsCatalogBatch(request); }, slow);

    const QStringList order = {QStringLiteral("Db3"), QStringLiteral("Db1"), QStringLiteral("Db6"),
                               QStringLiteral("Db2"), QStringLiteral("Db5"), QStringLiteral("Db4")};
    QList<SqlTarget> targets;
    for (const QString& name : order)
        targets.append(Login(name));

    std::atomic<int> inProgress{0};
    std::atomic<bool> overlapped{false};
    std::mutex textsLock;
    QStringList texts;
    const SearchResult result = Service().Search(
        targets, Customer(),
        [&](const QString& text) {
            if (++inProgress > 1)
                overlapped = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::lock_guard lock(textsLock);
                texts.append(text);
            }
            --inProgress;
        },
        {});

    EXPECT_EQ(DatabasesOf(result), order);
    EXPECT_LE(Connections().MostOpen(), 4);
    EXPECT_EQ(Connections().Opened(), 6);
    EXPECT_EQ(Connections().Open(), 0);
    EXPECT_FALSE(overlapped);
    texts.sort();
    QStringList expected;
    for (int n = 1; n <= 6; ++n)
        expected.append(QStringLiteral("Searching Db%1 on %2").arg(n).arg(ServerName()));
    EXPECT_EQ(texts, expected);

    for (const DatabaseSearch& database : result.Databases) {
        SCOPED_TRACE(database.Target.Database().toStdString());
        EXPECT_FALSE(database.Error.has_value());
        EXPECT_EQ(database.Objects, 3);
        // The column CustomerId, the procedure's name and its two code lines.
        ASSERT_EQ(database.Matches.size(), 4);
        EXPECT_EQ(database.Matches[0].Place, SearchPlace::Column);
        EXPECT_EQ(database.Matches[1].Place, SearchPlace::Name);
        EXPECT_EQ(database.Matches[2].Line, 1);
        EXPECT_EQ(database.Matches[3].Place, SearchPlace::Code);
        EXPECT_EQ(database.Matches[3].Line, 2);
        EXPECT_EQ(database.Matches[3].Text, QStringLiteral("SELECT Customer, Customer FROM t;"));
        EXPECT_EQ(database.Matches[3].Spans.size(), 2);
    }
    EXPECT_FALSE(result.Capped);
}

TEST_F(TrawlSearch, keeps_a_server_error_on_its_database_while_the_others_succeed)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const SearchResult result =
        Service().Search({Login(QStringLiteral("Db1")), Login(QStringLiteral("Gone")), Login(QStringLiteral("Db2"))},
                         Customer(), nullptr, {});
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(result.Databases.size(), 3);
    const DatabaseSearch& gone = result.Databases[1];
    ASSERT_TRUE(gone.Error.has_value());
    EXPECT_FALSE(gone.Error->isEmpty());
    EXPECT_TRUE(gone.Matches.isEmpty());
    EXPECT_EQ(gone.Objects, 0);
    EXPECT_EQ(result.Databases[0].Matches.size(), 4);
    EXPECT_EQ(result.Databases[2].Matches.size(), 4);
    EXPECT_EQ(SearchReport::Lines(result).last(), QStringLiteral("8 matches in 2 of 3 databases."));
}

TEST_F(TrawlSearch, keeps_an_invalid_operation_on_its_database_but_fails_on_a_bad_target)
{
    const SqlTarget entra(ServerName(), QStringLiteral("Db2"), SqlSignIn::Entra, false);
    const SearchResult result = Service().Search({Login(QStringLiteral("Db1")), entra}, Customer(), nullptr, {});
    ASSERT_EQ(result.Databases.size(), 2);
    EXPECT_EQ(result.Databases[1].Error,
              std::optional<QString>(
                  QStringLiteral("Sign in to Quillfen first. Entra sign-in to SQL and listing Azure databases need it.")));
    EXPECT_EQ(result.Databases[0].Matches.size(), 4);

    const SqlTarget blank(QStringLiteral("  "), QStringLiteral("Db2"), SqlSignIn::Windows, false);
    EXPECT_THROW(Service().Search({Login(QStringLiteral("Db1")), blank}, Customer(), nullptr, {}), ArgumentError);
    EXPECT_EQ(Connections().Open(), 0);
}

TEST_F(TrawlSearch, a_refused_password_fails_the_search_after_the_others_end_and_is_forgotten)
{
    Passwords().Set(ServerName(), QString::fromLatin1(User), QStringLiteral("wrong"), true);
    ASSERT_TRUE(Store().Get(Sql::SqlPasswords::Key(ServerName(), QString::fromLatin1(User))).has_value());
    const SqlTarget windows(ServerName(), QStringLiteral("Db1"), SqlSignIn::SqlLogin, false,
                            QStringLiteral(" ") + QString::fromLatin1(User) + QStringLiteral(" "));
    try {
        Service().Search({windows, Login(QStringLiteral("Db2"))}, Customer(), nullptr, {});
        ADD_FAILURE() << "the search succeeded";
    } catch (const Sql::SqlPasswordRequiredException& error) {
        EXPECT_TRUE(error.Refused());
        EXPECT_EQ(error.UserName(), QString::fromLatin1(User));
        EXPECT_EQ(error.Server(), ServerName());
        EXPECT_EQ(error.Message(), QStringLiteral("SQL Server refused the password for finder on %1. Enter it again.")
                                       .arg(ServerName()));
    }
    EXPECT_EQ(Connections().Open(), 0);
    EXPECT_FALSE(Passwords().Get(ServerName(), QString::fromLatin1(User)).has_value());
    EXPECT_FALSE(Store().Get(Sql::SqlPasswords::Key(ServerName(), QString::fromLatin1(User))).has_value());
}

TEST_F(TrawlSearch, a_login_without_a_known_password_asks_for_one)
{
    const SqlTarget other(ServerName(), QStringLiteral("Db1"), SqlSignIn::SqlLogin, false, QStringLiteral("someone"));
    try {
        Service().Search({Login(QStringLiteral("Db2")), other}, Customer(), nullptr, {});
        ADD_FAILURE() << "the search succeeded";
    } catch (const Sql::SqlPasswordRequiredException& error) {
        EXPECT_FALSE(error.Refused());
        EXPECT_EQ(error.Message(), QStringLiteral("Enter the password for someone on %1.").arg(ServerName()));
    }
    EXPECT_EQ(Connections().Opened(), 1);
    EXPECT_EQ(Connections().Open(), 0);
}

TEST_F(TrawlSearch, refuses_a_search_with_nothing_to_search_before_touching_a_database)
{
    struct Case {
        const char* what;
        QList<SqlTarget> targets;
        SearchOptions options;
        QString message;
    };
    SearchOptions blank;
    SearchOptions noKindsNoPlaces;
    noKindsNoPlaces.Text = QStringLiteral("x");
    noKindsNoPlaces.Kinds = {};
    noKindsNoPlaces.Names = noKindsNoPlaces.Columns = noKindsNoPlaces.Code = false;
    SearchOptions noPlaces = noKindsNoPlaces;
    noPlaces.Kinds = SearchOptions::AllKinds();
    const QList<SqlTarget> one = {Login(QStringLiteral("Db1"))};
    const Case cases[] = {
        {"no targets, no text", {}, blank, QStringLiteral("Pick the databases to search.")},
        {"no kinds", one, noKindsNoPlaces,
         QStringLiteral("Choose the kinds of object to search, such as tables or procedures.")},
        {"no places", one, noPlaces, QStringLiteral("Choose where to search: names, column names or code.")},
        {"no text", one, blank, QStringLiteral("Type what to search for.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool told = false;
        try {
            Service().Search(c.targets, c.options, [&](const QString&) { told = true; }, {});
            ADD_FAILURE() << "no error";
        } catch (const TrawlException& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_FALSE(told);
    }
    EXPECT_EQ(TestServer().ConnectionCount(), 0);
}

TEST_F(TrawlSearch, a_failing_progress_function_fails_the_search)
{
    EXPECT_THROW(Service().Search({Login(QStringLiteral("Db1"))}, Customer(),
                                  [](const QString&) { throw ArgumentError(QStringLiteral("no window")); }, {}),
                 ArgumentError);
    EXPECT_EQ(TestServer().ConnectionCount(), 0);
}

TEST_F(TrawlSearch, a_stop_ends_the_search_promptly_and_closes_its_connections)
{
    // Every catalog stalls mid-stream until the client gives up.
    Server::FaultPlan stall;
    stall.Kind = Server::FaultKind::Stall;
    stall.AfterRows = 1;
    stall.StallFor = std::chrono::seconds(20);
    TestServer().SetFaultFor([](const Server::ReceivedRequest& request) { return IsCatalogBatch(request); }, stall);

    QList<SqlTarget> targets;
    for (int n = 1; n <= 6; ++n)
        targets.append(Login(QStringLiteral("Db%1").arg(n)));
    std::stop_source stop;
    QFuture<SearchResult> search = Service().SearchAsync(targets, Customer(), nullptr, stop.get_token());
    ASSERT_TRUE(TestServer().WaitForRequests(4, std::chrono::seconds(20)));

    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    // A hang guard only: the stalls last 20 seconds, so ending well before shows the
    // stop reached the reads.
    bool canceled = false;
    try {
        search.waitForFinished();
    } catch (const OperationCanceled&) {
        canceled = true;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
    EXPECT_TRUE(canceled);
    EXPECT_EQ(Connections().Open(), 0);
    EXPECT_EQ(Connections().Opened(), 4);
}

TEST(TrawlServiceTrim, keeps_the_first_matches_over_all_databases)
{
    auto database = [](qsizetype matches) {
        DatabaseSearch search;
        search.Target = SqlTarget(QStringLiteral("s"), QStringLiteral("d%1").arg(matches), SqlSignIn::Windows, false);
        search.Objects = 7;
        search.Notes = {QStringLiteral("note")};
        search.Matches = QList<SearchMatch>(matches);
        for (qsizetype i = 0; i < matches; ++i)
            search.Matches[i].Name = QString::number(i);
        return search;
    };
    struct Case {
        QList<qsizetype> found;
        qint32 limit;
        bool cappedBefore;
        QList<qsizetype> kept;
        bool capped;
    };
    const Case cases[] = {
        {{1500, 800, 10}, 2000, false, {1500, 500, 0}, true},
        {{1000, 1000}, 2000, false, {1000, 1000}, false},
        {{3, 1}, 2000, true, {3, 1}, true},
        {{3}, -1, false, {0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        QList<DatabaseSearch> databases;
        for (qsizetype found : c.found)
            databases.append(database(found));
        const SearchResult result = TrawlService::Trim(databases, c.limit, c.cappedBefore);
        ASSERT_EQ(result.Databases.size(), c.kept.size());
        for (qsizetype i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(result.Databases[i].Matches, databases[i].Matches.first(c.kept[i]));
            EXPECT_EQ(result.Databases[i].Objects, 7);
            EXPECT_EQ(result.Databases[i].Notes, QStringList{QStringLiteral("note")});
        }
        EXPECT_EQ(result.Capped, c.capped);
    }
}
