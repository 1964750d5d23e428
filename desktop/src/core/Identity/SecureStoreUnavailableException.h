#pragma once

#include "foundation/Error.h"

namespace Quillfen::Core::Identity {

// A secret could not be kept because the system's secure store cannot be reached,
// read or written. The message is fixed and ready to show; the inner error says why.
class SecureStoreUnavailableException : public Error {
public:
    explicit SecureStoreUnavailableException(std::exception_ptr inner = nullptr);

    static QString FixedMessage();
    QString TypeName() const override { return QStringLiteral("SecureStoreUnavailableException"); }
};

}
