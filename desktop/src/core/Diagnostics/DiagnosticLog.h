#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

namespace Quillfen::Core::Diagnostics {

// The one diagnostics log of the process. It is off until something turns it on;
// while it is on, any thread may append lines under a short area word ("Sql",
// "SignIn", "Token", ...). Every message is scrubbed of secrets before it is
// written. Nothing here raises because of a file: a failed line write quietly
// turns the log off, and TurnOn and SaveCrash give nothing when they fail. Only
// an invalid argument, such as a folder that is no valid path, reaches the caller.
class DiagnosticLog {
public:
    DiagnosticLog() = delete;

    // Whether a log file is open.
    static bool IsOn();
    // The open log file's path, nothing when off. Never blocks.
    static std::optional<QString> FilePath();

    // Opens a new log file in the folder (default: the "logs" folder of the
    // application data folder) and gives its path; when already on, gives the
    // open file's path. Gives nothing when the file could not be opened.
    static std::optional<QString> TurnOn(const std::optional<QString>& folder = std::nullopt);
    // Writes "Diagnostics turned off." under "Log" and closes the log.
    static void TurnOff();

    // Appends one line while the log is on; costs one test while it is off.
    static void Write(const QString& area, const QString& message);
    static void Write(const QString& area, std::nullopt_t) { Write(area, QString()); }
    template <typename Optional>
        requires std::is_same_v<std::remove_cvref_t<Optional>, std::optional<QString>>
    static void Write(const QString& area, Optional&& message)
    {
        Write(area, message ? *message : QString());
    }

    // Writes "<what> failed: <description of the error>" while the log is on.
    static void Error(const QString& area, const QString& what, const std::exception& error);
    static void Error(const QString& area, const QString& what, std::exception_ptr error);

    // The error as scrubbed text: its type and message, one "  Inner: " line per
    // inner error, then the stack where it was made.
    static QString Describe(const std::exception& error);
    static QString Describe(std::exception_ptr error);

    // Writes a scrubbed crash report to a file of its own (whether the log is on or
    // not) and gives its path; nothing when the file was not written.
    static std::optional<QString> SaveCrash(const QString& text, const std::optional<QString>& folder = std::nullopt);

    // Whether a value of the "QUILLFEN_DIAGNOSTICS" environment variable asks for
    // the log: "1", "true", "yes" or "on" in any case, white space around allowed.
    static bool IsAskedFor(const std::optional<QString>& value);

    // The running program's name, safe for file names.
    static QString AppName();
};

}
