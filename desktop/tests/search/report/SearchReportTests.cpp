#include "search/SearchReport.h"

#include "support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Quillfen::Trawl;
using Quillfen::Sql::SqlSignIn;
using Quillfen::Sql::SqlTarget;

namespace {

class SearchReportText : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

SqlTarget Target(QString database, QString server = QStringLiteral("SQL01"))
{
    return SqlTarget(std::move(server), std::move(database), SqlSignIn::Windows, false);
}

SearchMatch Match(QString name, SearchKind kind, SearchPlace place)
{
    SearchMatch match;
    match.Schema = QStringLiteral("dbo");
    match.Name = std::move(name);
    match.Kind = kind;
    match.Place = place;
    return match;
}

}

TEST_F(SearchReportText, writes_one_line_per_match_by_place)
{
    SearchMatch code = Match(QStringLiteral("trgOrders"), SearchKind::Trigger, SearchPlace::Code);
    code.Parent = QStringLiteral("dbo.Orders");
    code.Line = 12;
    code.Text = QStringLiteral("INSERT INTO dbo.Audit");
    SearchMatch column = Match(QStringLiteral("Customer"), SearchKind::Table, SearchPlace::Column);
    column.Column = QStringLiteral("CustomerId");
    SearchMatch far = Match(QStringLiteral("p"), SearchKind::Procedure, SearchPlace::Code);
    far.Line = 1234;
    far.Text = QStringLiteral("...x...");
    struct Case {
        SearchMatch match;
        QString line;
    };
    const Case cases[] = {
        {Match(QStringLiteral("Customer"), SearchKind::Table, SearchPlace::Name), QStringLiteral("dbo.Customer (table) name")},
        {code, QStringLiteral("dbo.trgOrders (trigger on dbo.Orders) line 12: INSERT INTO dbo.Audit")},
        {column, QStringLiteral("dbo.Customer (table) column CustomerId")},
        {far, QStringLiteral("dbo.p (procedure) line 1234: ...x...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(SearchReport::Line(c.match), c.line);
    }
}

TEST_F(SearchReportText, writes_databases_their_matches_notes_and_a_summary)
{
    DatabaseSearch sales{Target(QStringLiteral("Sales")),
                         {Match(QStringLiteral("Customer"), SearchKind::Table, SearchPlace::Name)},
                         1234,
                         {},
                         std::nullopt};
    DatabaseSearch empty{Target(QStringLiteral("Hr"), QStringLiteral("sql02")), {}, 57, {QStringLiteral("A note.")},
                         std::nullopt};
    DatabaseSearch failed{Target(QStringLiteral("Old")), {}, 0, {}, QStringLiteral("Login failed.")};

    struct Case {
        const char* what;
        SearchResult result;
        QStringList lines;
    };
    const Case cases[] = {
        {"one database", {{sales}, false},
         {QStringLiteral("Sales on SQL01: 1 match in 1,234 objects"), QStringLiteral("  dbo.Customer (table) name"),
          QStringLiteral("1 match in 1 of 1 database.")}},
        {"a failed one is not counted as searched", {{failed, empty}, false},
         {QStringLiteral("Old on SQL01: could not be searched. Login failed."),
          QStringLiteral("Hr on sql02: 0 matches in 57 objects"), QStringLiteral("  Note: A note."),
          QStringLiteral("0 matches in 1 of 2 databases.")}},
        {"capped", {{sales, empty}, true},
         {QStringLiteral("Sales on SQL01: 1 match in 1,234 objects"), QStringLiteral("  dbo.Customer (table) name"),
          QStringLiteral("Hr on sql02: 0 matches in 57 objects"), QStringLiteral("  Note: A note."),
          QStringLiteral("1 match in 2 of 2 databases. There were more; search for something more exact to see them.")}},
        {"nothing", {{}, false}, {QStringLiteral("0 matches in 0 of 0 databases.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SearchReport::Lines(c.result), c.lines);
    }
}

TEST_F(SearchReportText, groups_large_counts_in_the_summary)
{
    DatabaseSearch big{Target(QStringLiteral("Sales")), {}, 5, {}, std::nullopt};
    big.Matches = QList<SearchMatch>(2000, Match(QStringLiteral("T"), SearchKind::Table, SearchPlace::Name));
    const QStringList lines = SearchReport::Lines({{big, big}, true});
    EXPECT_EQ(lines.last(),
              QStringLiteral("4,000 matches in 2 of 2 databases. There were more; search for something more exact to see them."));
    EXPECT_EQ(lines.first(), QStringLiteral("Sales on SQL01: 2,000 matches in 5 objects"));
}

TEST_F(SearchReportText, reads_and_writes_kind_words)
{
    struct Case {
        QString word;
        std::optional<SearchKind> kind;
    };
    const Case cases[] = {
        {QStringLiteral("Procedures"), SearchKind::Procedure}, {QStringLiteral(" procedure "), SearchKind::Procedure},
        {QStringLiteral("PROCEDURE"), SearchKind::Procedure},  {QStringLiteral("types"), SearchKind::Type},
        {QStringLiteral("proc"), std::nullopt},                {QString(), std::nullopt},
        {QStringLiteral("tables,"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        EXPECT_EQ(SearchReport::ParseKind(c.word), c.kind);
    }
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(SearchReport::Kind(SearchKind::Function), QStringLiteral("function"));
    EXPECT_EQ(SearchReport::ParseKind(QStringLiteral("TRIGGER")), SearchKind::Trigger);
    for (SearchKind kind : AllSearchKinds)
        EXPECT_EQ(SearchReport::ParseKind(SearchReport::Kind(kind)), kind);
}
