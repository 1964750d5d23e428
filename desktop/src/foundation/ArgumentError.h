#pragma once

#include "foundation/Error.h"

namespace Quillfen {

// A caller passed a value the operation cannot take.
class ArgumentError : public Error {
public:
    ArgumentError(QString message, QString parameterName = {}, std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)), parameterName_(std::move(parameterName)) {}

    const QString& ParameterName() const { return parameterName_; }
    QString TypeName() const override { return QStringLiteral("ArgumentError"); }

private:
    QString parameterName_;
};

}
