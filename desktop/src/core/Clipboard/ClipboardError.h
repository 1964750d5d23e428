#pragma once

#include "foundation/Error.h"

namespace Quillfen::Core::Clipboard {

// The clipboard could not be taken or written. Code is the system's reason for
// the step that failed, 0 when the system gives none.
class ClipboardError : public Error {
public:
    ClipboardError(QString message, int code, std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)), code_(code) {}

    int Code() const { return code_; }
    QString TypeName() const override { return QStringLiteral("ClipboardError"); }

private:
    int code_;
};

}
