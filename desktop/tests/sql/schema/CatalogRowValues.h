#pragma once

// Rows shaped as the catalog batch returns them, for the row reader and schema
// reader tests.

#include "FakeDataReader.h"

#include <QDateTime>

namespace Quillfen::Sql::Schema::Testing {

inline const QDateTime Stamp(QDate(2024, 5, 6), QTime(7, 8, 9));

// Result set 1 with every option column set: switches alternate, texts as spelt.
inline Row DatabaseRowValues()
{
    Row row{QString("Sales"), QString("Latin1_General_CI_AS"), 160, QString("FULL"), Stamp, QString("Standard"), Null()};
    for (int column = 7; column <= 33; ++column) {
        switch (column) {
        case 13: row.append(QString("IN_TRANSITION_TO_ON")); break;
        case 14: row.append(QString("CHECKSUM")); break;
        case 25: row.append(QString("MULTI_USER")); break;
        case 26: row.append(QString("NONE")); break;
        case 27: row.append(QString("DISABLED")); break;
        case 30: row.append(60); break;
        default: row.append(column % 2 == 1); break;
        }
    }
    return row;
}

// Result set 5: object id, column id, name, type name, type schema, user-defined,
// max length, precision, scale, nullable, identity, then the optional rest.
inline Row TableColumnValues(int objectId, int columnId, const QString& name, const QString& type, const QString& schema,
                             bool userDefined, int maxLength, int precision, int scale, QVariant baseType = Null())
{
    return Row{objectId, columnId, name, type, schema, userDefined, maxLength, precision, scale, true, false,
               Null(), Null(), Null(), false, Null(), Null(), Null(), false, false, Null(), Null(), Null(), Null(),
               baseType, Null()};
}

// Result set 13.
inline Row ModuleColumnValues(int objectId, int columnId, const QString& name, const QString& type, int maxLength)
{
    return Row{objectId, columnId, name, type, QString("sys"), false, maxLength, 0, 0, false, false, QString("Latin1_General_CI_AS")};
}

// All 24 result sets of a small database: one table with a column, one view, one
// principal; everything else empty.
inline QList<ResultSet> SmallCatalog()
{
    QList<ResultSet> sets(24);
    sets[0] = {DatabaseRowValues()};
    sets[1] = {{QString("Sales"), QString("ROWS"), QString("PRIMARY"), qint64(1000), qint64(-1), qint64(8192), false}};
    sets[2] = {{1, QString("dbo"), QString("dbo")}};
    sets[3] = {{100, QString("dbo"), QString("T"), Stamp, Stamp, QString("PRIMARY"), false, QString("NON_TEMPORAL_TABLE"),
                Null(), false, false, false, false, Null(), Null(), Null(), Null(), Null()}};
    sets[4] = {TableColumnValues(100, 1, "Id", "int", "sys", false, 4, 10, 0)};
    sets[11] = {{200, QString("dbo"), QString("V"), QString("VIEW"), Stamp, Stamp, QString("  SELECT 1 AS A\r\n"), true,
                 true, true, Null()}};
    sets[12] = {ModuleColumnValues(200, 1, "A", "int", 4)};
    sets[18] = {{1, QString("dbo"), QString("SQL_USER"), QString("dbo"), QString("INSTANCE"), Stamp, QString("sa")}};
    sets[21] = {{QString("dbo.V"), Null(), Null(), QString("dbo"), QString("T"), QString("USER_TABLE")}};
    sets[23] = {{100, qint64(3), qint64(3), qint64(2), qint64(1)}};
    return sets;
}

// The two result sets of the server batch.
inline QList<ResultSet> ServerSets()
{
    return {{{QString("SRV01"), QString("16.0.4135.4"), QString("RTM"), QString("CU12"), QString("Developer Edition (64-bit)"),
              3, QString("SQL_Latin1_General_CP1_CI_AS")}},
            {{QString("clr enabled"), QString("0")}, {QString("max degree of parallelism"), Null()}}};
}

}
