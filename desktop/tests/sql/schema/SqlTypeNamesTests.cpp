#include "sql/Schema/SqlTypeNames.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using Quillfen::Sql::Schema::SqlTypeNames;

namespace {

struct TypeCase {
    const char* Name;
    const char* Schema;
    bool IsUserDefined;
    qint16 MaxLength;
    quint8 Precision;
    quint8 Scale;
    const char* Expected;
};

TEST(SqlTypeNames, formats_each_group_of_catalog_types_as_tsql)
{
    const TypeCase cases[] = {
        {"nvarchar", "sys", false, -1, 0, 0, "nvarchar(max)"},
        {"nvarchar", "sys", false, 100, 0, 0, "nvarchar(50)"},
        {"nvarchar", "sys", false, 7, 0, 0, "nvarchar(3)"},
        {"nchar", "sys", false, 20, 0, 0, "nchar(10)"},
        {"varchar", "sys", false, -1, 0, 0, "varchar(max)"},
        {"varbinary", "sys", false, -1, 0, 0, "varbinary(max)"},
        {"char", "sys", false, 10, 0, 0, "char(10)"},
        {"binary", "sys", false, 16, 0, 0, "binary(16)"},
        {"decimal", "sys", false, 9, 18, 2, "decimal(18,2)"},
        {"numeric", "sys", false, 5, 5, 0, "numeric(5,0)"},
        {"datetime2", "sys", false, 8, 27, 7, "datetime2(7)"},
        {"time", "sys", false, 3, 8, 0, "time(0)"},
        {"datetimeoffset", "sys", false, 10, 34, 7, "datetimeoffset(7)"},
        {"float", "sys", false, 8, 53, 0, "float"},
        {"datetime", "sys", false, 8, 23, 3, "datetime"},
        {"sysname", "sys", false, 256, 0, 0, "sysname"},
        {"int", "sys", false, 4, 10, 0, "int"},
        {"Phone", "dbo", true, 40, 0, 0, "dbo.Phone"},
        {"decimal", "money", true, 9, 18, 2, "money.decimal"},
        {"NVARCHAR", "sys", false, 100, 0, 0, "NVARCHAR"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.MaxLength));
        EXPECT_EQ(SqlTypeNames::Format(QString::fromUtf8(c.Name), QString::fromUtf8(c.Schema), c.IsUserDefined,
                                       c.MaxLength, c.Precision, c.Scale),
                  QString::fromUtf8(c.Expected));
    }
}

}
