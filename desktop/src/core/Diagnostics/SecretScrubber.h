#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Core::Diagnostics {

// Masks secrets and quoted row values in texts that leave the program's memory:
// log lines, error descriptions, crash reports and what the assistant sends.
// Both functions are pure and safe from any thread. They fail closed: when the
// pattern engine cannot finish on a text, the caller gets WithheldText, never
// the text unscrubbed or half scrubbed.
class SecretScrubber {
public:
    SecretScrubber() = delete;

    // Authorization values, bearer tokens, web tokens, passwords in addresses,
    // secret-named JSON members and key=value pairs, then the row values that SQL
    // Server quotes in its messages. Nothing or an empty text gives an empty text.
    static QString Scrub(const std::optional<QString>& text);
    // Only the row values SQL Server quotes. Raises ArgumentError for nothing.
    static QString WithoutSqlValues(const std::optional<QString>& text);

    // What stands in for a text that could not be scrubbed.
    static QString WithheldText();
};

}
