#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Sql::Schema {

// One database principal: a user or a role.
struct PrincipalInfo {
    QString Name;
    // Such as SQL_USER, WINDOWS_USER, DATABASE_ROLE or APPLICATION_ROLE.
    QString Type;
    std::optional<QString> DefaultSchema;
    std::optional<QString> AuthenticationType;
    QDateTime Created;
    // The roles this principal is a member of.
    QStringList MemberOf;
    // For a role, its members.
    QStringList Members;
    std::optional<QString> Description;
    // The server login it maps to; nothing on Azure SQL Database.
    std::optional<QString> Login;

    bool IsRole() const { return Type.endsWith(QStringLiteral("_ROLE"), Qt::CaseSensitive); }

    bool operator==(const PrincipalInfo&) const = default;
};

}
