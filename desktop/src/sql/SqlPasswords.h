#pragma once

#include "core/Identity/ISecretStore.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <shared_mutex>

namespace Quillfen::Sql {

// The passwords of SQL Server logins: kept in memory for the run, and in the secret
// store when the user asks to remember one. Servers and logins are trimmed and
// compared without case. Safe from any thread; no lock spans the memory cache and
// the store, so the last of two simultaneous changes to one login wins on each.
class SqlPasswords {
public:
    explicit SqlPasswords(std::shared_ptr<Core::Identity::ISecretStore> store);
    SqlPasswords(const SqlPasswords&) = delete;
    SqlPasswords& operator=(const SqlPasswords&) = delete;

    // The one instance of the process, over the program's own secret store; made
    // on first use.
    static SqlPasswords& Shared();

    // The password kept for this run, else the remembered one; nothing when neither
    // is known (or the store cannot be read). Raises ArgumentError for a blank
    // server ("Server") or login ("UserName").
    std::optional<QString> Get(const QString& server, const QString& userName);
    // Keeps the password for the run. With remember, it is also written to the
    // secret store, and SqlPasswordNotRememberedError is raised when that fails
    // (the password still serves this run); without, any remembered one is removed.
    // Raises ArgumentError ("Password") for an empty password; blanks are kept.
    void Set(const QString& server, const QString& userName, const QString& password, bool remember);
    // Drops the password from memory and from the store.
    void Forget(const QString& server, const QString& userName);

    // "sql-login|<server>|<login>", both trimmed and lower-cased.
    static QString Key(const QString& server, const QString& userName);

private:
    std::shared_ptr<Core::Identity::ISecretStore> store_;
    std::shared_mutex cacheLock_;
    QHash<QString, QString> cache_;
    // Counts finished Forget calls, under cacheLock_: a password read from the store
    // while a Forget ran may be the forgotten one, so it is given but not cached.
    quint64 forgets_ = 0;
};

}
