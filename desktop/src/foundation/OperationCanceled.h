#pragma once

#include "foundation/Error.h"

#include <stop_token>

namespace Quillfen {

// Work stopped because its caller asked it to.
class OperationCanceled : public Error {
public:
    explicit OperationCanceled(QString message = QStringLiteral("The operation was canceled."),
                               std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)) {}
    QString TypeName() const override { return QStringLiteral("OperationCanceled"); }
};

// Work stopped because its own time limit ran out, not because the caller asked.
class TimeoutError : public OperationCanceled {
public:
    explicit TimeoutError(QString message = QStringLiteral("The operation timed out."),
                          std::exception_ptr inner = nullptr)
        : OperationCanceled(std::move(message), std::move(inner)) {}
    QString TypeName() const override { return QStringLiteral("TimeoutError"); }
};

// Raises OperationCanceled when a stop has been asked for.
inline void ThrowIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
}

}
