#include "ScriptServerFixture.h"

#include "foundation/LineSplitter.h"
#include "foundation/OperationCanceled.h"
#include "search/TrawlException.h"

#include "support/QtPrinters.h"

#include <chrono>
#include <thread>

using namespace Quillfen;
using namespace Quillfen::Trawl;
using namespace Quillfen::Trawl::Testing;

namespace {

class TrawlScript : public ScriptServerFixture {
protected:
    SearchScript Read(const QString& schema, const QString& name, SearchKind kind, const QString& text)
    {
        SearchOptions options;
        options.Text = text;
        return Service().ScriptAsync(Shop(), schema, name, kind, options, {}).result();
    }

    QString FailureOf(const QString& schema, const QString& name, SearchKind kind)
    {
        try {
            Read(schema, name, kind, QStringLiteral("x"));
        } catch (const TrawlException& error) {
            return error.Message();
        }
        return QStringLiteral("(no TrawlException)");
    }

    QList<Server::ReceivedRequest> DefinitionRequests()
    {
        QList<Server::ReceivedRequest> found;
        for (const Server::ReceivedRequest& request : TestServer().Received())
            if (request.Kind == Server::RequestKind::Rpc && request.Text.contains(QStringLiteral("OBJECT_DEFINITION")))
                found.append(request);
        return found;
    }
};

// The lines holding the text (ignoring case) as the script view numbers them:
// worked out here without the searcher.
QList<qint32> LinesHolding(const QString& script, const QString& text)
{
    QList<qint32> numbers;
    qint32 number = 0;
    for (const QString& line : SplitLines(script)) {
        ++number;
        if (line.contains(text, Qt::CaseInsensitive))
            numbers.append(number);
    }
    return numbers;
}

QList<qint32> NumbersOf(const QList<ScriptLine>& lines)
{
    QList<qint32> numbers;
    for (const ScriptLine& line : lines)
        numbers.append(line.Line);
    return numbers;
}

}

TEST_F(TrawlScript, reads_a_definition_cut_into_odd_chunks_whole_and_marks_its_lines)
{
    for (const int chunk : {0, 1, 3, 7, 4001}) {
        SCOPED_TRACE(chunk);
        TestServer().SetPlpChunkSize(chunk);
        const SearchScript script = Read(QStringLiteral("dbo"), QStringLiteral("GetOrders"), SearchKind::Procedure,
                                         QStringLiteral("customer"));
        EXPECT_EQ(script.Script, GetOrdersCode());
        EXPECT_EQ(NumbersOf(script.Lines), (QList<qint32>{2, 4}));
        ASSERT_EQ(script.Lines.size(), 2);
        EXPECT_EQ(script.Lines[0].Spans, (QList<MatchSpan>{MatchSpan{11, 8}}));
    }
}

TEST_F(TrawlScript, gives_the_script_with_no_lines_when_the_text_matches_nothing_in_it)
{
    const SearchScript script = Read(QStringLiteral("dbo"), QStringLiteral("GetOrders"), SearchKind::Procedure,
                                     QStringLiteral("Invoice"));
    EXPECT_EQ(script.Script, GetOrdersCode());
    EXPECT_TRUE(script.Lines.isEmpty());
}

TEST_F(TrawlScript, scripts_objects_without_code_from_the_schema_found_by_names_ignoring_case)
{
    struct Case {
        const char* Schema;
        const char* Name;
        SearchKind Kind;
        const char* Opening;
        const char* Text;
    };
    const Case cases[] = {
        {"DBO", "orders", SearchKind::Table, "CREATE TABLE [dbo].[Orders]", "CustomerName"},
        {"dbo", "ORDERSLINK", SearchKind::Synonym, "CREATE SYNONYM [dbo].[OrdersLink]", "Orders"},
        {"Dbo", "orderNumbers", SearchKind::Sequence, "CREATE SEQUENCE [dbo].[OrderNumbers]", "bigint"},
        {"dbo", "phone", SearchKind::Type, "CREATE TYPE [dbo].[Phone]", "nvarchar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const SearchScript script = Read(QString::fromUtf8(c.Schema), QString::fromUtf8(c.Name), c.Kind, QString::fromUtf8(c.Text));
        EXPECT_TRUE(script.Script.contains(QString::fromUtf8(c.Opening))) << script.Script.toStdString();
        const QList<qint32> expected = LinesHolding(script.Script, QString::fromUtf8(c.Text));
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(NumbersOf(script.Lines), expected);
    }
    EXPECT_TRUE(DefinitionRequests().isEmpty());
}

TEST_F(TrawlScript, names_the_object_in_the_message_when_it_is_gone_or_its_code_cannot_be_read)
{
    struct Case {
        const char* Schema;
        const char* Name;
        SearchKind Kind;
        const char* Message;
    };
    const Case cases[] = {
        {"dbo", "Dropped", SearchKind::Table, "dbo.Dropped is not in the database any more. Search again."},
        {"dbo", "Gone", SearchKind::Synonym, "dbo.Gone is not in the database any more. Search again."},
        {"dbo", "Gone", SearchKind::Sequence, "dbo.Gone is not in the database any more. Search again."},
        // Only user-defined types are looked in for a kind that is none of the three.
        {"dbo", "Orders", SearchKind::Type, "dbo.Orders is not in the database any more. Search again."},
        {"dbo", "Hidden", SearchKind::View,
         "The code of dbo.Hidden can not be read: it is not in the database, it is encrypted, or reading it needs "
         "VIEW DEFINITION."},
        {"dbo", "NoSuchProc", SearchKind::Procedure,
         "The code of dbo.NoSuchProc can not be read: it is not in the database, it is encrypted, or reading it "
         "needs VIEW DEFINITION."},
        {"dbo", "Orders", SearchKind::Trigger,
         "The code of dbo.Orders can not be read: it is not in the database, it is encrypted, or reading it needs "
         "VIEW DEFINITION."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(FailureOf(QString::fromUtf8(c.Schema), QString::fromUtf8(c.Name), c.Kind), QString::fromUtf8(c.Message));
    }
}

TEST_F(TrawlScript, sends_the_names_as_parameters_beside_a_fixed_query_text)
{
    TestServer().ClearReceived();
    const SearchScript script = Read(OddSchema(), OddName(), SearchKind::Procedure, QStringLiteral("select"));
    EXPECT_EQ(script.Script, QStringLiteral("CREATE PROCEDURE odd AS SELECT 1;"));

    const QList<Server::ReceivedRequest> requests = DefinitionRequests();
    ASSERT_EQ(requests.size(), 1);
    const Server::ReceivedRequest& request = requests.first();
    EXPECT_EQ(request.ProcName, QStringLiteral("sp_executesql"));
    EXPECT_EQ(request.Text,
              QStringLiteral("SELECT OBJECT_DEFINITION(OBJECT_ID(QUOTENAME(@schema) + N'.' + QUOTENAME(@name)));"));
    QHash<QString, std::optional<QString>> values;
    for (const Server::ReceivedParameter& parameter : request.Parameters)
        values.insert(parameter.Name, parameter.Value);
    EXPECT_EQ(values.value(QStringLiteral("@schema")), std::optional<QString>(OddSchema()));
    EXPECT_EQ(values.value(QStringLiteral("@name")), std::optional<QString>(OddName()));
    EXPECT_FALSE(request.Text.contains(OddName()));
}

TEST_F(TrawlScript, refuses_a_blank_search_text_before_reading_anything)
{
    TestServer().ClearReceived();
    EXPECT_THROW(Read(QStringLiteral("dbo"), QStringLiteral("GetOrders"), SearchKind::Procedure, QStringLiteral("  ")),
                 TrawlException);
    EXPECT_TRUE(TestServer().Received().isEmpty());
}

TEST_F(TrawlScript, stops_a_definition_read_the_server_stalls_when_asked_to)
{
    Server::FaultPlan stall;
    stall.Kind = Server::FaultKind::Stall;
    stall.StallFor = std::chrono::seconds(20);
    TestServer().SetFaultFor(
        [](const Server::ReceivedRequest& request) { return request.Text.contains(QStringLiteral("OBJECT_DEFINITION")); }, stall);
    TestServer().ClearReceived();

    std::stop_source stop;
    SearchOptions options;
    options.Text = QStringLiteral("Customer");
    QFuture<SearchScript> reading =
        Service().ScriptAsync(Shop(), QStringLiteral("dbo"), QStringLiteral("GetOrders"), SearchKind::Procedure, options, stop.get_token());
    // Stop only once the query is on the server, so that it is the read that stops.
    bool asked = false;
    for (int wait = 0; wait < 1500 && !asked; ++wait) {
        asked = !DefinitionRequests().isEmpty();
        if (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(asked);
    stop.request_stop();
    EXPECT_THROW(reading.result(), OperationCanceled);
}

TEST_F(TrawlScript, scripts_a_table_with_keys_and_special_columns_from_the_full_schema_read)
{
    TestServer().SetCatalog(Server::FixtureCatalog::Load(QStringLiteral(QUILLFEN_SCHEMA_FIXTURE)));
    SearchOptions options;
    options.Text = QStringLiteral("Email");
    const SearchScript script = Service()
                                    .ScriptAsync(Shop().WithDatabase(QStringLiteral("Warehouse")), QStringLiteral("dbo"),
                                                 QStringLiteral("customers"), SearchKind::Table, options, {})
                                    .result();
    for (const char* fragment : {"CREATE TABLE [dbo].[Customers]", "CONSTRAINT [PK_Customers] PRIMARY KEY CLUSTERED ([CustomerId])",
                                 "[Email] nvarchar(100) MASKED WITH (FUNCTION = 'email()') NULL",
                                 "ENCRYPTED WITH (COLUMN_ENCRYPTION_KEY = [CEK_Auto1]", "[DisplayName] AS (upper([Email])) PERSISTED",
                                 "CREATE UNIQUE NONCLUSTERED INDEX [IX_Customers_Email]"})
        EXPECT_TRUE(script.Script.contains(QString::fromUtf8(fragment))) << fragment;
    EXPECT_EQ(NumbersOf(script.Lines), (QList<qint32>{5, 8, 18}));
    EXPECT_EQ(NumbersOf(script.Lines), LinesHolding(script.Script, QStringLiteral("Email")));
    ASSERT_EQ(script.Lines.size(), 3);
    EXPECT_EQ(script.Lines[2].Spans.size(), 3);
}
