#pragma once

#include "foundation/HttpRequestError.h"

namespace Quillfen::Http {

// The response's content was longer than the reader allowed; reading stopped at
// the limit. Status is the response's status code.
class ResponseTooLargeError : public HttpRequestError {
public:
    using HttpRequestError::HttpRequestError;
    QString TypeName() const override { return QStringLiteral("ResponseTooLargeError"); }
};

}
