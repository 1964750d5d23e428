#include "sql/SqlPasswords.h"

#include "core/Identity/OsSecretStore.h"
#include "core/Identity/SecureStoreUnavailableException.h"
#include "foundation/ArgumentError.h"
#include "sql/SqlPasswordNotRememberedError.h"

#include <mutex>

namespace Quillfen::Sql {

namespace {

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

}

SqlPasswords::SqlPasswords(std::shared_ptr<Core::Identity::ISecretStore> store)
    : store_(std::move(store))
{
    if (!store_)
        throw ArgumentError(QStringLiteral("A secret store is required."), QStringLiteral("store"));
    cache_.reserve(31);
}

SqlPasswords& SqlPasswords::Shared()
{
    static SqlPasswords shared(std::make_shared<Core::Identity::OsSecretStore>());
    return shared;
}

QString SqlPasswords::Key(const QString& server, const QString& userName)
{
    if (IsBlank(server))
        throw ArgumentError(QStringLiteral("A server name is required."), QStringLiteral("Server"));
    if (IsBlank(userName))
        throw ArgumentError(QStringLiteral("A login name is required."), QStringLiteral("UserName"));
    return QStringLiteral("sql-login|") + server.trimmed().toLower() + QLatin1Char('|') + userName.trimmed().toLower();
}

std::optional<QString> SqlPasswords::Get(const QString& server, const QString& userName)
{
    const QString key = Key(server, userName);
    quint64 forgetsBefore = 0;
    {
        const std::shared_lock read(cacheLock_);
        const auto found = cache_.constFind(key);
        if (found != cache_.cend())
            return *found;
        forgetsBefore = forgets_;
    }
    const std::optional<QString> stored = store_->Get(key);
    if (!stored)
        return std::nullopt;
    // A password set while the store was being read is newer than the stored one:
    // it stays, and is what this call gives.
    const std::unique_lock write(cacheLock_);
    const auto found = cache_.constFind(key);
    if (found != cache_.cend())
        return *found;
    if (forgets_ != forgetsBefore)
        return stored;
    cache_.insert(key, *stored);
    return stored;
}

void SqlPasswords::Set(const QString& server, const QString& userName, const QString& password, bool remember)
{
    if (password.isEmpty())
        throw ArgumentError(QStringLiteral("A password is required."), QStringLiteral("Password"));
    const QString key = Key(server, userName);
    {
        const std::unique_lock write(cacheLock_);
        cache_.insert(key, password);
    }
    if (!remember) {
        // An earlier remembered password must not outlive this run; a failed
        // removal changes nothing for the run, so it is not reported.
        store_->Remove(key);
        return;
    }
    try {
        store_->Set(key, password);
    } catch (const Core::Identity::SecureStoreUnavailableException&) {
        throw SqlPasswordNotRememberedError(std::current_exception());
    }
}

void SqlPasswords::Forget(const QString& server, const QString& userName)
{
    const QString key = Key(server, userName);
    {
        const std::unique_lock write(cacheLock_);
        cache_.remove(key);
    }
    store_->Remove(key);
    // A Get that read the store before the removal either cached the password by
    // now, or will see the count change and leave it out.
    const std::unique_lock write(cacheLock_);
    cache_.remove(key);
    ++forgets_;
}

}
