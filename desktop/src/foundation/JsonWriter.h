#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace Quillfen {

// Which characters of a string are written as escapes.
enum class JsonEscaping {
    // Only what JSON requires: the quotation mark, the backslash and control
    // characters; everything else, letters outside ASCII included, as UTF-8.
    Minimal,
    // Also every character outside ASCII and the characters that matter inside
    // HTML ("<", ">", "&", "'", "+", "`"), for files meant to stay plain ASCII.
    AsciiOnly,
};

struct JsonWriteOptions {
    // One member or element per line, nested levels indented; otherwise the whole
    // value on one line without blanks.
    bool Indented = true;
    QByteArray Indent = "  ";
    QByteArray NewLine = "\n";
    JsonEscaping Escaping = JsonEscaping::Minimal;
};

// Writes a JSON value as exact bytes, every file format of the program through
// this one writer: members in the value's own order, ": " between a key and its
// value when indented, "[]" and "{}" for empty containers, escapes as chosen
// (with upper-case hex digits), UTF-8 without a byte-order mark and without a line
// end after the last character.
class JsonWriter {
public:
    static QByteArray Write(const nlohmann::ordered_json& value, const JsonWriteOptions& options = {});
};

}
