#include "TsqlGenerator.h"

#include <array>

namespace Quillfen::Bench {

namespace {

    constexpr std::array Tables = { u"Customer", u"Order", u"OrderLine", u"Product", u"Invoice", u"Payment",
        u"Supplier", u"Warehouse", u"Shipment", u"Employee", u"Region", u"PriceList", u"Account", u"Ledger",
        u"Contract", u"Address", u"StockMovement" };
    constexpr std::array Columns = { u"Id", u"Name", u"CreatedAt", u"ModifiedAt", u"Total", u"Quantity", u"UnitPrice",
        u"Status", u"RegionCode", u"Email", u"DueDate", u"Discount", u"IsActive", u"Reference", u"Notes",
        u"CurrencyCode", u"Balance", u"OwnerId" };
    constexpr std::array Schemas = { u"dbo", u"sales", u"stock", u"finance" };
    constexpr std::array Verbs = { u"Get", u"Update", u"Archive", u"Recalculate", u"Import", u"Merge", u"Close" };
    constexpr std::array Remarks = {
        u"keep the old behaviour for accounts opened before the migration",
        u"TODO: replace the cursor once the nightly job is gone",
        u"the index on this column makes the seek cheap; do not wrap it in a function",
        u"amounts are stored in the account's currency, converted at report time",
        u"see ticket 4711: duplicates came from the retry of the import",
        u"NOLOCK is acceptable here, the figures are only an estimate",
    };
    constexpr std::array Types = { u"int", u"bigint", u"nvarchar(100)", u"decimal(18, 2)", u"datetime2(3)", u"bit" };

}

int TsqlGenerator::Below(int bound)
{
    return static_cast<int>(random_() % static_cast<std::uint32_t>(bound));
}

QString TsqlGenerator::Table()
{
    return QString::fromUtf16(Pick(Tables));
}

QString TsqlGenerator::Column()
{
    const QString column = QString::fromUtf16(Pick(Columns));
    return Below(3) == 0 ? Table() + column : column;
}

QString TsqlGenerator::Generate(qsizetype characters)
{
    QString out;
    out.reserve(characters + 4096);
    while (out.size() < characters) {
        switch (Below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            Procedure(out);
            break;
        case 4:
        case 5:
            View(out);
            break;
        case 6:
        case 7:
            Function(out);
            break;
        default:
            Trigger(out);
            break;
        }
        out += QStringLiteral("GO\r\n");
    }
    return out;
}

void TsqlGenerator::Comment(QString& out, const QString& indent)
{
    if (Below(2) == 0) {
        out += indent + QStringLiteral("-- ") + QString::fromUtf16(Pick(Remarks)) + QStringLiteral("\r\n");
    } else {
        out += indent + QStringLiteral("/*\r\n") + indent + QStringLiteral("   ") + QString::fromUtf16(Pick(Remarks))
            + QStringLiteral("\r\n") + indent + QStringLiteral("   ") + QString::fromUtf16(Pick(Remarks))
            + QStringLiteral("\r\n") + indent + QStringLiteral("*/\r\n");
    }
}

void TsqlGenerator::SelectWithJoins(QString& out, const QString& indent, const QString& into)
{
    const QString first = Table();
    out += indent + QStringLiteral("SELECT t0.") + first + QStringLiteral("Id, t0.[") + Column()
        + QStringLiteral("], t0.") + Column();
    const int joins = 1 + Below(3);
    for (int j = 1; j <= joins; ++j)
        out += QStringLiteral(",\r\n") + indent + QStringLiteral("       t") + QString::number(j) + QStringLiteral(".")
            + Column();
    out += QStringLiteral("\r\n");
    if (!into.isEmpty())
        out += indent + QStringLiteral("INTO ") + into + QStringLiteral("\r\n");
    out += indent + QStringLiteral("FROM ") + QString::fromUtf16(Pick(Schemas)) + QStringLiteral(".") + first
        + QStringLiteral(" AS t0\r\n");
    for (int j = 1; j <= joins; ++j) {
        const QString table = Table();
        out += indent + (Below(3) == 0 ? QStringLiteral("LEFT JOIN ") : QStringLiteral("JOIN "))
            + QStringLiteral("dbo.[") + table + QStringLiteral("] AS t") + QString::number(j) + QStringLiteral(" ON t")
            + QString::number(j) + QStringLiteral(".") + first + QStringLiteral("Id = t") + QString::number(j - 1)
            + QStringLiteral(".") + first + QStringLiteral("Id\r\n");
    }
    out += indent + QStringLiteral("WHERE t0.") + Column() + QStringLiteral(" >= @From AND t0.Status <> N'Closed'");
    if (Below(2) == 0)
        out += QStringLiteral("\r\n") + indent + QStringLiteral("  AND t0.RegionCode IN (N'WEST', N'EAST', N'NORTH')");
    out += QStringLiteral(";\r\n");
}

void TsqlGenerator::Procedure(QString& out)
{
    const QString table = Table();
    const QString name = QString::fromUtf16(Pick(Verbs)) + table + QString::number(++serial_);
    out += QStringLiteral("CREATE PROCEDURE ") + QString::fromUtf16(Pick(Schemas)) + QStringLiteral(".[") + name
        + QStringLiteral("]\r\n");
    out += QStringLiteral("    @") + table
        + QStringLiteral(
            "Id int,\r\n    @From datetime2(3) = NULL,\r\n    @Total decimal(18, 2) OUTPUT\r\nAS\r\nBEGIN\r\n");
    out += QStringLiteral("    SET NOCOUNT ON;\r\n");
    Comment(out, QStringLiteral("    "));
    const int variables = 1 + Below(4);
    for (int v = 0; v < variables; ++v)
        out += QStringLiteral("    DECLARE @") + Column() + QString::number(v) + QStringLiteral(" ")
            + QString::fromUtf16(Pick(Types)) + QStringLiteral(";\r\n");
    out += QStringLiteral("    IF OBJECT_ID(N'tempdb..#Work') IS NOT NULL DROP TABLE #Work;\r\n");
    SelectWithJoins(out, QStringLiteral("    "), QStringLiteral("#Work"));
    out += QStringLiteral("    UPDATE w SET w.") + Column() + QStringLiteral(" = w.") + Column()
        + QStringLiteral(" * 1.2\r\n    FROM #Work AS w\r\n    WHERE w.") + table + QStringLiteral("Id = @") + table
        + QStringLiteral("Id;\r\n");
    if (Below(2) == 0) {
        out += QStringLiteral("    BEGIN TRY\r\n        BEGIN TRANSACTION;\r\n        INSERT INTO dbo.") + table
            + QStringLiteral("History (") + table + QStringLiteral("Id, ") + Column()
            + QStringLiteral(", ChangedAt)\r\n        SELECT ") + table + QStringLiteral("Id, ") + Column()
            + QStringLiteral(", SYSUTCDATETIME() FROM #Work;\r\n        COMMIT;\r\n    END TRY\r\n    BEGIN CATCH\r\n")
            + QStringLiteral("        IF @@TRANCOUNT > 0 ROLLBACK;\r\n        THROW;\r\n    END CATCH;\r\n");
    }
    out += QStringLiteral("    SELECT @Total = SUM(Total) FROM #Work;\r\nEND\r\n");
}

void TsqlGenerator::View(QString& out)
{
    out += QStringLiteral("CREATE VIEW ") + QString::fromUtf16(Pick(Schemas)) + QStringLiteral(".v") + Table()
        + QString::number(++serial_) + QStringLiteral("\r\nAS\r\n");
    Comment(out, QString());
    SelectWithJoins(out, QString(), QString());
}

void TsqlGenerator::Function(QString& out)
{
    const QString table = Table();
    out += QStringLiteral("CREATE FUNCTION dbo.fn") + table + Column() + QString::number(++serial_)
        + QStringLiteral(" (@") + table
        + QStringLiteral("Id int, @AsOf datetime2(3))\r\nRETURNS TABLE\r\nAS\r\nRETURN\r\n(\r\n");
    SelectWithJoins(out, QStringLiteral("    "), QString());
    out += QStringLiteral(")\r\n");
}

void TsqlGenerator::Trigger(QString& out)
{
    const QString table = Table();
    out += QStringLiteral("CREATE TRIGGER dbo.tr") + table + QStringLiteral("Audit") + QString::number(++serial_)
        + QStringLiteral(" ON dbo.[") + table
        + QStringLiteral("]\r\nAFTER INSERT, UPDATE\r\nAS\r\nBEGIN\r\n    SET NOCOUNT ON;\r\n");
    Comment(out, QStringLiteral("    "));
    out += QStringLiteral("    INSERT INTO audit.") + table + QStringLiteral("Change (") + table
        + QStringLiteral("Id, ChangedBy, ChangedAt)\r\n    SELECT i.") + table
        + QStringLiteral("Id, SUSER_SNAME(), SYSUTCDATETIME()\r\n    FROM inserted AS i\r\n    JOIN deleted AS d ON d.")
        + table + QStringLiteral("Id = i.") + table + QStringLiteral("Id\r\n    WHERE i.") + Column()
        + QStringLiteral(" <> d.") + Column() + QStringLiteral(";\r\nEND\r\n");
}

}
