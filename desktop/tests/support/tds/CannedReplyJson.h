#pragma once

#include "support/tds/TdsTestServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quillfen::Testing::Tds {

struct TextReply {
    QString Text;
    CannedReply Reply;
};

// The "replies" member of a fixture file, so that a server started as a
// program can answer queries of independent clients:
// "replies": [{"text": "SELECT ...",
//              "columns": [{"name": "Id", "type": "int"}, {"name": "Code", "type": "nvarchar(max)"},
//                          {"name": "Price", "type": "decimal(10,2)"}, ...],
//              "rows": [[1, "text", "12.50"], [null, null, null]],
//              "error": {"number": 50001, "class": 16, "text": "...", "afterRows": 1}}]
// Types: int, bigint, smallint, tinyint, bit, float, datetime, datetime2(s),
// decimal(p,s), uniqueidentifier, nvarchar(n), nvarchar(max), varchar(n).
QList<TextReply> ParseCannedReplies(const QByteArray& fixtureJson);

// A column type written as SQL ("decimal(10,2)"); throws JsonError when unknown.
ColumnSpec ParseColumnType(const QString& name, const QString& type);

}
