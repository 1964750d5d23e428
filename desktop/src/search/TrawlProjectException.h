#pragma once

#include "foundation/Error.h"

#include <QString>

#include <optional>

namespace Quillfen::Trawl {

// A project file the program cannot use. The message is ready to show: the file's
// path, " line N, column M" when the place is known, ": " and the problem; Problem
// alone is what a refused save shows.
class TrawlProjectException : public Error {
public:
    TrawlProjectException(const QString& path, QString problem, std::optional<int> line = std::nullopt,
                          std::optional<int> column = std::nullopt, std::exception_ptr cause = nullptr)
        : Error(MessageOf(path, problem, line, column), std::move(cause)), problem_(std::move(problem)),
          line_(line), column_(column)
    {
    }

    const QString& Problem() const { return problem_; }
    std::optional<int> Line() const { return line_; }
    std::optional<int> Column() const { return column_; }
    QString TypeName() const override { return QStringLiteral("TrawlProjectException"); }

private:
    static QString MessageOf(const QString& path, const QString& problem, std::optional<int> line,
                             std::optional<int> column)
    {
        QString message = path;
        if (line) {
            message += QStringLiteral(" line ") + QString::number(*line) + QStringLiteral(", column ")
                + QString::number(column.value_or(1));
        }
        return message + QStringLiteral(": ") + problem;
    }

    QString problem_;
    std::optional<int> line_;
    std::optional<int> column_;
};

}
