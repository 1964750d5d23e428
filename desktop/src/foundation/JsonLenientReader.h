#pragma once

#include "foundation/JsonError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

namespace Quillfen {

// A JSON text that the lenient reader refused, with where: Line and Column are
// 1-based (the line counted at line feeds, the column in bytes within the line),
// and Path is the JSONPath of the value being read, such as "$.databases[0].server".
class JsonLenientError : public JsonError {
public:
    JsonLenientError(QString message, int line, int column, QString path)
        : JsonError(std::move(message), line, column), path_(std::move(path)) {}
    const QString& Path() const { return path_; }
    QString TypeName() const override { return QStringLiteral("JsonLenientError"); }

private:
    QString path_;
};

// Reads JSON that people write by hand: comments ("//" to the line's end and
// "/* */") are skipped and a comma after the last element of an array or object is
// accepted. Everything else is strict JSON. It also tells where each value starts,
// so that a caller checking the values' types can point at the failing one.
class JsonLenientReader {
public:
    // Where a value starts: 1-based line and byte column.
    struct Position {
        int Line = 0;
        int Column = 0;
    };

    struct Document {
        nlohmann::ordered_json Value;
        // The start of every value, by its JSONPath.
        QHash<QString, Position> Positions;
    };

    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int MaxDepth = 64;

    // Raises JsonLenientError at the first fault.
    static Document Parse(const QByteArray& utf8);

    // The JSONPath of a member of the object at `path`: ".name" for plain names,
    // "['na me']" for others.
    static QString MemberPath(const QString& path, const QString& name);
    static QString ElementPath(const QString& path, qsizetype index);
};

}
