#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// The two command texts the schema reader sends, compiled in from sql/*.sql. The
// files keep one statement per block with a blank line between blocks; as sent,
// lines end in CR LF and the last line has no line end.
class SchemaBatches {
public:
    // The 24 statements of the catalog read.
    static const QString& Catalog();
    // The 2 statements of the server-information read.
    static const QString& Server();

    // A stored text as sent: every line end made CR LF, trailing line ends dropped.
    static QString Frame(const QString& stored);
};

}
