#pragma once

#include <QString>

#include <exception>

namespace Quillfen::Core::Diagnostics {

// An error written out for a log or a crash report, before scrubbing. Used only by
// DiagnosticLog::Describe.
class ErrorDescription {
public:
    ErrorDescription() = delete;

    // "<full type name>: <message>", a CR LF and "  Inner: <type>: <message>" per
    // inner error (outermost first), then a CR LF and the outer error's stack.
    static QString Of(const std::exception& error);
    // The same for a captured error; one that is no std::exception is named as such.
    static QString Of(std::exception_ptr error);
};

}
