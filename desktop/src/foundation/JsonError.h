#pragma once

#include "foundation/Error.h"

namespace Quillfen {

// A JSON text could not be read; line and column are 1-based, 0 when unknown.
class JsonError : public Error {
public:
    JsonError(QString message, int line = 0, int column = 0, std::exception_ptr inner = nullptr)
        : Error(std::move(message), std::move(inner)), line_(line), column_(column) {}

    int Line() const { return line_; }
    int Column() const { return column_; }
    QString TypeName() const override { return QStringLiteral("JsonError"); }

private:
    int line_;
    int column_;
};

}
