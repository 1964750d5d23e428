#pragma once

#include "foundation/InvalidOperationError.h"

namespace Quillfen::Sql {

// A password was asked to be remembered, but the secure store could not keep it.
// The password still serves the current run; the inner error is the store's.
class SqlPasswordNotRememberedError : public InvalidOperationError {
public:
    explicit SqlPasswordNotRememberedError(std::exception_ptr inner)
        : InvalidOperationError(
              QStringLiteral("Quillfen keeps the password until it closes, but cannot remember it: the system's "
                             "secure store cannot be reached. On Linux, install and unlock a keyring such as "
                             "gnome-keyring."),
              std::move(inner))
    {
    }

    QString TypeName() const override { return QStringLiteral("SqlPasswordNotRememberedError"); }
};

}
