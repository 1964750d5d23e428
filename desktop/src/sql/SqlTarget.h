#pragma once

#include "sql/SqlSignIn.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace Quillfen::Sql {

// One database to connect to and how to sign in to its server. Values are kept as
// given: no trimming, no case change, no checks (those happen when a connection is
// prepared). Equality is exact: texts compare ordinally, case-sensitive and
// untrimmed, so "SQL01" and "sql01 " are different targets.
class SqlTarget {
public:
    SqlTarget() = default;
    SqlTarget(QString server, QString database, SqlSignIn signIn, bool trustServerCertificate,
              std::optional<QString> userName = std::nullopt)
        : server_(std::move(server)), database_(std::move(database)), signIn_(signIn),
          trustServerCertificate_(trustServerCertificate), userName_(std::move(userName))
    {
    }

    const QString& Server() const { return server_; }
    const QString& Database() const { return database_; }
    SqlSignIn SignIn() const { return signIn_; }
    bool TrustServerCertificate() const { return trustServerCertificate_; }
    // The SQL login; used only when SignIn is SqlLogin.
    const std::optional<QString>& UserName() const { return userName_; }

    // A copy naming another database on the same server, signed in the same way.
    SqlTarget WithDatabase(QString database) const
    {
        return SqlTarget(server_, std::move(database), signIn_, trustServerCertificate_, userName_);
    }

    // The record's text for diagnostics: "SqlTarget { Server = ..., ... }".
    QString ToString() const;

    bool operator==(const SqlTarget&) const = default;

private:
    QString server_;
    QString database_;
    SqlSignIn signIn_ = SqlSignIn::Entra;
    bool trustServerCertificate_ = false;
    std::optional<QString> userName_;
};

size_t qHash(const SqlTarget& target, size_t seed = 0) noexcept;

}

template <>
struct std::hash<Quillfen::Sql::SqlTarget> {
    size_t operator()(const Quillfen::Sql::SqlTarget& target) const noexcept { return qHash(target); }
};
