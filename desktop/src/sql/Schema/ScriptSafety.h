#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// Keeps catalog names from changing what a written script does. Names come from
// the database being read, so a crafted one must stay a name.
class ScriptSafety {
public:
    // The text with every line break (CR, LF, VT, FF, NEL, LINE and PARAGRAPH
    // SEPARATOR) replaced by a blank, so that it cannot end a "--" comment line.
    static QString CommentText(const QString& text);

    // A column's type text as it goes into a script. System types (no ".") stay as
    // they are; a user-defined type "schema.name" stays as it is when both parts are
    // regular identifiers and is bracketed otherwise, split at its first ".".
    static QString TypeText(const QString& type);

    // A regular T-SQL identifier: a letter or "_" first, then letters, digits, "_",
    // "@", "#" or "$".
    static bool IsRegularIdentifier(const QString& name);
};

}
