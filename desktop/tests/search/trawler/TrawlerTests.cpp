#include "search/Trawler.h"
#include "search/TrawlException.h"

#include "support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Quillfen::Trawl;

namespace {

class TrawlerSearch : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static SearchObject Object(QString schema, QString name, SearchKind kind, std::optional<QString> definition = {},
                               QList<SearchColumn> columns = {})
    {
        SearchObject object;
        object.Schema = std::move(schema);
        object.Name = std::move(name);
        object.Kind = kind;
        object.Definition = std::move(definition);
        object.Columns = std::move(columns);
        return object;
    }

    static Trawler::Outcome Run(const QList<SearchObject>& objects, const SearchOptions& options)
    {
        return Trawler::Search(objects, options, SearchMatcher(options));
    }
};

QString Describe(const SearchMatch& match)
{
    QString text = match.FullName() + QLatin1Char(' ') + QString::number(int(match.Place));
    if (match.Column)
        text += QStringLiteral(" col=") + *match.Column;
    if (match.Line)
        text += QStringLiteral(" line=") + QString::number(*match.Line);
    text += QStringLiteral(" text=") + match.Text;
    for (const MatchSpan& span : match.Spans)
        text += QStringLiteral(" [%1,%2]").arg(span.Start).arg(span.Length);
    return text;
}

QStringList Describe(const QList<SearchMatch>& matches)
{
    QStringList lines;
    for (const SearchMatch& match : matches)
        lines.append(Describe(match));
    return lines;
}

}

TEST_F(TrawlerSearch, matches_bare_names_unless_the_text_holds_a_dot)
{
    const QList<SearchObject> objects = {
        Object(QStringLiteral("dbo"), QStringLiteral("Customer"), SearchKind::Table, {},
               {{QStringLiteral("dbo.Cust"), QStringLiteral("int")}}),
        Object(QStringLiteral("sales"), QStringLiteral("Orders"), SearchKind::View, QStringLiteral("SELECT 1")),
    };
    struct Case {
        QString text;
        QStringList matches;
    };
    const Case cases[] = {
        {QStringLiteral("Cust"),
         {QStringLiteral("dbo.Customer 0 text=Customer [0,4]"),
          QStringLiteral("dbo.Customer 1 col=dbo.Cust text=dbo.Cust [4,4]")}},
        // A dot searches full names; column names are matched bare all the same.
        {QStringLiteral("dbo.Cust"),
         {QStringLiteral("dbo.Customer 0 text=dbo.Customer [0,8]"),
          QStringLiteral("dbo.Customer 1 col=dbo.Cust text=dbo.Cust [0,8]")}},
        {QStringLiteral("."),
         {QStringLiteral("dbo.Customer 0 text=dbo.Customer [3,1]"),
          QStringLiteral("dbo.Customer 1 col=dbo.Cust text=dbo.Cust [3,1]"),
          QStringLiteral("sales.Orders 0 text=sales.Orders [5,1]")}},
        {QStringLiteral("SELECT"), {QStringLiteral("sales.Orders 2 line=1 text=SELECT 1 [0,6]")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SearchOptions options;
        options.Text = c.text;
        const Trawler::Outcome outcome = Run(objects, options);
        EXPECT_EQ(Describe(outcome.Matches), c.matches);
        EXPECT_FALSE(outcome.Capped);
        EXPECT_TRUE(outcome.Notes.isEmpty());
    }
}

TEST_F(TrawlerSearch, searches_only_the_chosen_kinds_and_places)
{
    const QList<SearchColumn> columns = {{QStringLiteral("XId"), QString()}};
    QList<SearchObject> objects;
    for (SearchKind kind : AllSearchKinds)
        objects.append(Object(QStringLiteral("s"), QStringLiteral("X%1").arg(int(kind)), kind,
                              QStringLiteral("X code"), columns));
    SearchObject trigger = Object(QStringLiteral("s"), QStringLiteral("trgX"), SearchKind::Trigger, QStringLiteral("X"));
    trigger.Parent = QStringLiteral("s.X0");
    objects.append(trigger);

    struct Case {
        const char* what;
        QSet<SearchKind> kinds;
        bool names, columns, code;
        QStringList matches;
    };
    const Case cases[] = {
        {"code only, every kind", SearchOptions::AllKinds(), false, false, true,
         {QStringLiteral("s.X1 2 line=1 text=X code [0,1]"), QStringLiteral("s.X2 2 line=1 text=X code [0,1]"),
          QStringLiteral("s.X3 2 line=1 text=X code [0,1]"), QStringLiteral("s.X4 2 line=1 text=X code [0,1]"),
          QStringLiteral("s.trgX 2 line=1 text=X [0,1]")}},
        // Columns of the catalog are only ever given for tables and views; the
        // searcher matches whatever columns an object carries.
        {"columns of tables and views", {SearchKind::Table, SearchKind::View, SearchKind::Synonym}, false, true, false,
         {QStringLiteral("s.X0 1 col=XId text=XId [0,1]"), QStringLiteral("s.X1 1 col=XId text=XId [0,1]"),
          QStringLiteral("s.X5 1 col=XId text=XId [0,1]")}},
        {"names of sequences and types", {SearchKind::Sequence, SearchKind::Type}, true, false, false,
         {QStringLiteral("s.X6 0 text=X6 [0,1]"), QStringLiteral("s.X7 0 text=X7 [0,1]")}},
        {"tables never give code", {SearchKind::Table}, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchOptions options;
        options.Text = QStringLiteral("X");
        options.MatchCase = true;
        options.Kinds = c.kinds;
        options.Names = c.names;
        options.Columns = c.columns;
        options.Code = c.code;
        EXPECT_EQ(Describe(Run(objects, options).Matches), c.matches);
    }

    SearchOptions triggers;
    triggers.Text = QStringLiteral("trg");
    triggers.Kinds = {SearchKind::Trigger};
    const auto outcome = Run(objects, triggers);
    ASSERT_EQ(outcome.Matches.size(), 1);
    EXPECT_EQ(outcome.Matches[0].Parent, std::optional<QString>(QStringLiteral("s.X0")));
    EXPECT_EQ(outcome.Matches[0].Kind, SearchKind::Trigger);
}

TEST_F(TrawlerSearch, notes_code_that_could_not_be_searched)
{
    auto encrypted = [](QString name) {
        SearchObject object = Object(QStringLiteral("dbo"), std::move(name), SearchKind::Procedure);
        object.IsEncrypted = true;
        return object;
    };
    QList<SearchObject> sevenUnreadable;
    for (int i = 1; i <= 7; ++i)
        sevenUnreadable.append(Object(QStringLiteral("dbo"), QStringLiteral("F%1").arg(i), SearchKind::Function));

    struct Case {
        const char* what;
        QList<SearchObject> objects;
        QSet<SearchKind> kinds;
        bool code;
        QStringList notes;
    };
    const Case cases[] = {
        {"one encrypted", {encrypted(QStringLiteral("P"))}, SearchOptions::AllKinds(), true,
         {QStringLiteral("1 object is encrypted, so its code was not searched: dbo.P.")}},
        {"two encrypted", {encrypted(QStringLiteral("P")), encrypted(QStringLiteral("Q"))}, SearchOptions::AllKinds(),
         true, {QStringLiteral("2 objects are encrypted, so their code was not searched: dbo.P, dbo.Q.")}},
        {"seven unreadable", sevenUnreadable, SearchOptions::AllKinds(), true,
         {QStringLiteral("The code of 7 objects can not be read, so it was not searched: dbo.F1, dbo.F2, dbo.F3, "
                         "dbo.F4, dbo.F5 and 2 more. Reading code needs VIEW DEFINITION.")}},
        {"both, encrypted first",
         {Object(QStringLiteral("dbo"), QStringLiteral("V"), SearchKind::View), encrypted(QStringLiteral("P"))},
         SearchOptions::AllKinds(), true,
         {QStringLiteral("1 object is encrypted, so its code was not searched: dbo.P."),
          QStringLiteral("The code of 1 object can not be read, so it was not searched: dbo.V. Reading code needs "
                         "VIEW DEFINITION.")}},
        {"code off", {encrypted(QStringLiteral("P"))}, SearchOptions::AllKinds(), false, {}},
        {"kind not chosen", {encrypted(QStringLiteral("P"))}, {SearchKind::Table}, true, {}},
        {"kinds without code", {Object(QStringLiteral("dbo"), QStringLiteral("S"), SearchKind::Synonym)},
         SearchOptions::AllKinds(), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchOptions options;
        options.Text = QStringLiteral("P");
        options.Kinds = c.kinds;
        options.Code = c.code;
        EXPECT_EQ(Run(c.objects, options).Notes, c.notes);
    }

    SearchOptions options;
    options.Text = QStringLiteral("P");
    EXPECT_EQ(Describe(Run({encrypted(QStringLiteral("P"))}, options).Matches),
              QStringList{QStringLiteral("dbo.P 0 text=P [0,1]")});
}

TEST_F(TrawlerSearch, numbers_code_lines_at_every_kind_of_line_end)
{
    SearchOptions options;
    options.Text = QStringLiteral("x");
    const auto outcome = Run({Object(QStringLiteral("dbo"), QStringLiteral("v"), SearchKind::View,
                                     QStringLiteral("x\r\ra x x\r\n\nx\n"))},
                             options);
    EXPECT_EQ(Describe(outcome.Matches),
              (QStringList{QStringLiteral("dbo.v 2 line=1 text=x [0,1]"),
                           QStringLiteral("dbo.v 2 line=3 text=a x x [2,1] [4,1]"),
                           QStringLiteral("dbo.v 2 line=5 text=x [0,1]")}));
}

TEST_F(TrawlerSearch, clips_long_lines_around_the_first_match)
{
    auto line = [](qsizetype length, QList<qsizetype> at) {
        QString text(length, QLatin1Char('a'));
        for (qsizetype position : at)
            text[position] = QLatin1Char('Z');
        return text;
    };
    struct Case {
        const char* what;
        QString line;
        QList<MatchSpan> spans;
        QString text;
        QList<MatchSpan> clipped;
    };
    const QString thousand700 = line(1000, {700});
    const QString thousand950 = line(1000, {950});
    const QString indented = QString(8, QLatin1Char(' ')) + QStringLiteral("SELECT Z FROM t") + QString(27, QLatin1Char(' '));
    const QString lead = QStringLiteral("   Z") + QString(500, QLatin1Char('b'));
    const Case cases[] = {
        {"short and indented", indented, {{15, 1}}, QStringLiteral("SELECT Z FROM t"), {{7, 1}}},
        {"long, match in the middle", thousand700, {{700, 1}, {990, 1}},
         QStringLiteral("...") + thousand700.mid(580, 400) + QStringLiteral("..."), {{123, 1}}},
        {"long, match near the end", thousand950, {{950, 1}},
         QStringLiteral("...") + thousand950.mid(600, 400), {{353, 1}}},
        {"a match in the leading blanks is dropped", lead, {{1, 3}, {3, 1}}, lead.mid(3, 400) + QStringLiteral("..."),
         {{0, 1}}},
        {"a match past the window is dropped", line(1000, {0}), {{0, 1}, {399, 2}},
         line(1000, {0}).left(400) + QStringLiteral("..."), {{0, 1}}},
        {"nothing but blanks", QStringLiteral("   "), {{0, 1}}, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Clip clip = Trawler::Clip(c.line, c.spans);
        EXPECT_EQ(clip.Text, c.text);
        EXPECT_EQ(clip.Spans, c.clipped);
    }
}

TEST_F(TrawlerSearch, keeps_the_first_matches_up_to_the_limit_and_says_when_there_were_more)
{
    // 25 objects of 100 matching lines each: 2,500 matches in catalog order.
    QList<SearchObject> objects;
    for (int i = 0; i < 25; ++i) {
        QStringList lines;
        for (int line = 0; line < 100; ++line)
            lines.append(QStringLiteral("hit %1").arg(line));
        objects.append(Object(QStringLiteral("dbo"), QStringLiteral("p%1").arg(i), SearchKind::Procedure,
                              lines.join(QLatin1Char('\n'))));
    }
    SearchOptions all;
    all.Text = QStringLiteral("hit");
    all.Names = false;
    all.MaxMatches = 1'000'000;
    const Trawler::Outcome everything = Run(objects, all);
    ASSERT_EQ(everything.Matches.size(), 2500);
    ASSERT_FALSE(everything.Capped);

    struct Case {
        qint32 limit;
        qsizetype kept;
        bool capped;
    };
    const Case cases[] = {{2000, 2000, true}, {2500, 2500, false}, {1, 1, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        SearchOptions options = all;
        options.MaxMatches = c.limit;
        const Trawler::Outcome outcome = Run(objects, options);
        EXPECT_EQ(outcome.Matches, everything.Matches.first(c.kept));
        EXPECT_EQ(outcome.Capped, c.capped);
    }
}

TEST_F(TrawlerSearch, searches_the_whole_catalog_after_the_limit_is_reached)
{
    SearchObject encrypted = Object(QStringLiteral("dbo"), QStringLiteral("zz"), SearchKind::Procedure);
    encrypted.IsEncrypted = true;
    const QList<SearchObject> objects = {
        Object(QStringLiteral("dbo"), QStringLiteral("a1"), SearchKind::Table),
        Object(QStringLiteral("dbo"), QStringLiteral("a2"), SearchKind::Table),
        encrypted,
    };
    SearchOptions options;
    options.Text = QStringLiteral("a");
    options.MaxMatches = 1;
    const Trawler::Outcome outcome = Run(objects, options);
    EXPECT_EQ(Describe(outcome.Matches), QStringList{QStringLiteral("dbo.a1 0 text=a1 [0,1]")});
    EXPECT_TRUE(outcome.Capped);
    EXPECT_EQ(outcome.Notes, QStringList{QStringLiteral("1 object is encrypted, so its code was not searched: dbo.zz.")});
}

TEST_F(TrawlerSearch, a_match_time_out_ends_the_search_with_a_sentence)
{
    SearchOptions options;
    options.Text = QStringLiteral("*a*a*a*a*a*a*a*a*b");
    options.Wildcards = true;
    const QList<SearchObject> objects = {
        Object(QStringLiteral("dbo"), QStringLiteral("p"), SearchKind::Procedure, QStringLiteral("b") + QString(20000, QLatin1Char(u'a'))),
    };
    try {
        Run(objects, options);
        ADD_FAILURE() << "no time-out";
    } catch (const TrawlException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The search took too long on one line. Search for something more "
                                                  "exact, with fewer wildcards."));
    }
}

TEST_F(TrawlerSearch, finds_the_whole_matching_lines_of_a_script)
{
    SearchOptions options;
    options.Text = QStringLiteral("Cust");
    const SearchMatcher matcher(options);
    const QString script = QStringLiteral("CREATE VIEW v AS\r\n") + QString(500, QLatin1Char(' '))
        + QStringLiteral("SELECT Cust, cust\rFROM t\n\nWHERE Cust = 1");
    const QList<ScriptLine> lines = Trawler::Lines(script, matcher);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (ScriptLine{2, {{507, 4}, {513, 4}}}));
    EXPECT_EQ(lines[1], (ScriptLine{5, {{6, 4}}}));
    EXPECT_TRUE(Trawler::Lines(QStringLiteral("SELECT 1"), matcher).isEmpty());
}

TEST_F(TrawlerSearch, writes_counts_and_name_lists_for_people)
{
    EXPECT_EQ(Trawler::Count(1, QStringLiteral("object"), QStringLiteral("objects")), QStringLiteral("1 object"));
    EXPECT_EQ(Trawler::Count(1234, QStringLiteral("object"), QStringLiteral("objects")), QStringLiteral("1,234 objects"));
    EXPECT_EQ(Trawler::Names({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a, b"));
    QStringList many;
    for (int i = 0; i < 1006; ++i)
        many.append(QStringLiteral("n%1").arg(i));
    EXPECT_EQ(Trawler::Names(many), QStringLiteral("n0, n1, n2, n3, n4 and 1,001 more"));
    EXPECT_EQ(Trawler::Split(QStringLiteral("a\r\nb\rc\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}));
}
