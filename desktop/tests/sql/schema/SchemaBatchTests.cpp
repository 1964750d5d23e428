#include "sql/Schema/SchemaBatches.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using Quillfen::Sql::Schema::SchemaBatches;

namespace {

struct BatchCase {
    const char* Name;
    const QString* Text;
    int Statements;
    const char* First;
    const char* Last;
};

TEST(SchemaBatches, frame_each_batch_as_sent)
{
    const BatchCase cases[] = {
        {"catalog", &SchemaBatches::Catalog(), 24, "SELECT DB_NAME(), d.collation_name,", "GROUP BY t.object_id;"},
        {"server", &SchemaBatches::Server(), 2, "SELECT CAST(SERVERPROPERTY('ServerName') AS nvarchar(256)),",
         "        ORDER BY name';"},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString& text = *c.Text;
        ASSERT_FALSE(text.isEmpty());
        // Statements are separated by exactly one empty line.
        EXPECT_EQ(text.split(QStringLiteral("\r\n\r\n")).size(), c.Statements);
        EXPECT_FALSE(text.contains(QStringLiteral("\r\n\r\n\r\n")));
        // Every line end is CR LF: no lone LF, no lone CR.
        EXPECT_EQ(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
        EXPECT_EQ(text.count(u'\r'), text.count(QStringLiteral("\r\n")));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.First)));
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.Last)));
        EXPECT_FALSE(text.endsWith(u'\n'));
        EXPECT_FALSE(text.contains(QStringLiteral(" \r\n")));
    }
}

TEST(SchemaBatches, catalog_batch_keeps_the_server_adaptive_statements)
{
    const QStringList statements = SchemaBatches::Catalog().split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(statements.size(), 24);
    EXPECT_TRUE(statements[10].startsWith(QStringLiteral("IF OBJECT_ID(N'sys.edge_constraints') IS NOT NULL\r\n")));
    EXPECT_TRUE(statements[10].endsWith(QStringLiteral("ELSE\r\n    SELECT 0, 0, N'', N'', CAST(0 AS bit), N'', N'', N'', N'' WHERE 1 = 0;")));
    EXPECT_TRUE(statements[18].contains(QStringLiteral("AND p.name NOT LIKE N''##%''\r\n        ORDER BY p.name';")));
    EXPECT_TRUE(statements[22].startsWith(QStringLiteral("SELECT ep.class, ep.major_id, ep.minor_id, ep.name, CONVERT(nvarchar(4000), ep.value)")));
}

TEST(SchemaBatches, frame_turns_any_line_end_into_crlf_and_drops_trailing_ones)
{
    EXPECT_EQ(SchemaBatches::Frame("A\nB\r\n\nC\rD\n\n"), QStringLiteral("A\r\nB\r\n\r\nC\r\nD"));
    EXPECT_EQ(SchemaBatches::Frame("A"), QStringLiteral("A"));
}

}
