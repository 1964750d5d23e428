#pragma once

#include "foundation/Error.h"

namespace Quillfen {

// A web request failed: Status is the HTTP status of a failure answer, or 0 when
// no answer came (a transport failure).
class HttpRequestError : public Error {
public:
    HttpRequestError(QString message, int status = 0, std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)), status_(status) {}

    int Status() const { return status_; }
    QString TypeName() const override { return QStringLiteral("HttpRequestError"); }

private:
    int status_;
};

}
