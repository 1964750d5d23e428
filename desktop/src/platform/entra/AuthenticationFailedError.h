#pragma once

#include "foundation/Error.h"

namespace Quillfen::Entra {

// Microsoft Entra ID refused a sign-in or a token, or its answer could not be used.
// The message is a complete sentence; ErrorCode is the OAuth error code when the
// service gave one ("invalid_client", "access_denied", ...), else empty.
class AuthenticationFailedError : public Error {
public:
    AuthenticationFailedError(QString message, QString errorCode = {}, std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)), errorCode_(std::move(errorCode)) {}

    const QString& ErrorCode() const { return errorCode_; }
    QString TypeName() const override { return QStringLiteral("AuthenticationFailedError"); }

private:
    QString errorCode_;
};

}
