#include "sql/Schema/ObjectScript.h"

#include "ScriptBuilders.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen::Sql::Schema;
using namespace Quillfen::Sql::Schema::Testing;

namespace {

const std::optional<QString> Latin = QStringLiteral("Latin1_General_CI_AS");

UserTypeInfo Type(const QString& schema, const QString& name, bool isTable, std::optional<QString> base, bool nullable,
                  QList<ColumnInfo> columns = {})
{
    return UserTypeInfo{schema, name, isTable, std::move(base), nullable, std::move(columns), std::nullopt};
}

SequenceInfo Sequence(bool cycling, std::optional<QString> cache)
{
    return SequenceInfo{"dbo", "Seq]1", "bigint", "1", "5", "-9223372036854775808", "9223372036854775807",
                        cycling, std::move(cache), std::nullopt};
}

TEST(ObjectScript, scripts_user_defined_types)
{
    ColumnInfo id = Column("Id", "int");
    id.IsIdentity = true;
    ColumnInfo name = Column("Name", "nvarchar(20)", true);
    name.Collation = "latin1_general_ci_as";
    ColumnInfo code = Column("Code", "char(2)");
    code.Collation = "Latin1_General_BIN2";
    struct Case {
        const char* Name;
        UserTypeInfo TypeInfo;
        const char* Script;
    } const cases[] = {
        {"nullable alias", Type("dbo", "Phone", false, "nvarchar(20)", true),
         "CREATE TYPE [dbo].[Phone] FROM nvarchar(20) NULL\nGO\n"},
        {"not-null alias with bracket", Type("dbo", "Ph]one", false, "decimal(9,2)", false),
         "CREATE TYPE [dbo].[Ph]]one] FROM decimal(9,2) NOT NULL\nGO\n"},
        {"table type", Type("dbo", "Lines", true, std::nullopt, false, {id, name, code}),
         "-- Keys, defaults, checks and indexes of a table type are not scripted\n"
         "CREATE TYPE [dbo].[Lines] AS TABLE\n(\n    [Id] int IDENTITY(1, 1) NOT NULL,\n    [Name] nvarchar(20) NULL,\n"
         "    [Code] char(2) COLLATE Latin1_General_BIN2 NOT NULL\n)\nGO\n"},
        {"table type without columns", Type("dbo", "Nothing", true, std::nullopt, false),
         "-- Keys, defaults, checks and indexes of a table type are not scripted\n"
         "CREATE TYPE [dbo].[Nothing] AS TABLE\n(\n    \n)\nGO\n"},
        {"assembly type", Type("dbo", "Point", false, std::nullopt, true),
         "-- Type [dbo].[Point] is implemented in an assembly and is not scripted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ObjectScript::Type(c.TypeInfo, Latin), QString::fromUtf8(c.Script));
    }
}

TEST(ObjectScript, keeps_a_crafted_assembly_type_name_on_its_comment_line)
{
    const QString script =
        ObjectScript::Type(Type("dbo", QStringLiteral("P\nDROP TABLE dbo.Victim\r--"), false, std::nullopt, true), Latin);
    EXPECT_EQ(script, QStringLiteral("-- Type [dbo].[P DROP TABLE dbo.Victim --] is implemented in an assembly and is not scripted\n"));
}

TEST(ObjectScript, scripts_sequences_with_and_without_a_cache_setting)
{
    const QString head = QStringLiteral(
        "CREATE SEQUENCE [dbo].[Seq]]1]\n    AS bigint\n    START WITH 1\n    INCREMENT BY 5\n"
        "    MINVALUE -9223372036854775808\n    MAXVALUE 9223372036854775807\n");
    struct Case {
        const char* Name;
        SequenceInfo Info;
        QString Tail;
    } const cases[] = {
        {"default cache", Sequence(false, std::nullopt), "    NO CYCLE\nGO\n"},
        {"no cache", Sequence(true, "NO CACHE"), "    CYCLE\n    NO CACHE\nGO\n"},
        {"cache size", Sequence(false, "50"), "    NO CYCLE\n    CACHE 50\nGO\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ObjectScript::Sequence(c.Info), head + c.Tail);
    }
}

TEST(ObjectScript, brackets_a_sequence_type_that_is_no_regular_identifier)
{
    SequenceInfo info = Sequence(false, std::nullopt);
    info.Type = QStringLiteral("Counter\nDROP TABLE dbo.Victim");
    EXPECT_TRUE(ObjectScript::Sequence(info).contains(QStringLiteral("\n    AS [Counter\nDROP TABLE dbo.Victim]\n")));
    info.Type = QStringLiteral("Counter_1");
    EXPECT_TRUE(ObjectScript::Sequence(info).contains(QStringLiteral("\n    AS Counter_1\n")));
}

TEST(ObjectScript, scripts_a_synonym_with_its_target_as_stored)
{
    EXPECT_EQ(ObjectScript::Synonym(SynonymInfo{"dbo", "Cust]omers", "[Other].[dbo].[Customers]", std::nullopt}),
              QStringLiteral("CREATE SYNONYM [dbo].[Cust]]omers] FOR [Other].[dbo].[Customers]\nGO\n"));
}

}
