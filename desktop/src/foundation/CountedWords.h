#pragma once

#include <QString>

namespace Quillfen {

// A count with its word for the user: "1 match", "2,345 matches". The number uses
// the user's locale (QLocale()); the singular word is for exactly one.
QString CountedWords(qint64 count, const QString& singular, const QString& plural);

}
