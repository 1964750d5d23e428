#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One database principal as read.
struct PrincipalRow {
    QString Name;
    QString Type;
    std::optional<QString> DefaultSchema;
    std::optional<QString> AuthenticationType;
    QDateTime Created;
    std::optional<QString> Login;

    bool operator==(const PrincipalRow&) const = default;
};

}
