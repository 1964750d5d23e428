#include "core/Identity/OsSecretStore.h"

#include "core/Identity/SecureStoreUnavailableException.h"
#include "foundation/JsonError.h"
#include "platform/keyring/SecretItem.h"
#include "platform/keyring/SecretItemJson.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <mutex>
#include <new>

namespace Quillfen::Core::Identity {

namespace {

using SecretMap = QHash<QString, QString>;

// One lock for every instance: the SQL passwords and the assistant's keys live in
// the same item, and without it two instances changing different names at once
// would each write back a map that lacks the other's change.
std::mutex& CycleLock()
{
    static std::mutex lock;
    return lock;
}

// Only fixed sentences leave this function: a saved secret never reaches a message.
SecretMap ReadMap(const Keyring::SecretItem& item)
{
    const nlohmann::json root = Keyring::ReadJson(item);
    SecretMap map;
    if (root.is_discarded())
        throw JsonError(QStringLiteral("The saved secrets are not valid JSON."));
    if (root.is_null())
        return map;
    if (!root.is_object())
        throw JsonError(QStringLiteral("The saved secrets are not a JSON object."));
    for (const auto& [name, value] : root.items()) {
        if (!value.is_string())
            throw JsonError(QStringLiteral("A saved secret is not a JSON string."));
        map.insert(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
    }
    return map;
}

void WriteMap(Keyring::SecretItem& item, const SecretMap& map)
{
    nlohmann::json root = nlohmann::json::object();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        root[entry.key().toStdString()] = entry.value().toStdString();
    Keyring::WriteJson(item, root);
}

}

OsSecretStore::OsSecretStore()
    : OsSecretStore(DefaultSettings())
{
}

OsSecretStore::OsSecretStore(Keyring::SecretItemSettings settings)
    : settings_(std::move(settings))
{
}

OsSecretStore::~OsSecretStore() = default;

Keyring::SecretItemSettings OsSecretStore::DefaultSettings()
{
    return Keyring::SecretItemSettings{
        QStringLiteral("com.quillfen.secrets"),
        QStringLiteral("default"),
        QStringLiteral("Quillfen saved secrets"),
        {{QStringLiteral("Product"), QStringLiteral("Quillfen")},
         {QStringLiteral("Kind"), QStringLiteral("Saved secrets")}},
    };
}

Keyring::SecretItem& OsSecretStore::Item()
{
    // Called with the cycle lock held, so the connection is made once.
    if (connectFailure_)
        std::rethrow_exception(connectFailure_);
    if (!item_) {
        try {
            item_ = std::make_unique<Keyring::SecretItem>(settings_);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            connectFailure_ = std::current_exception();
            throw;
        }
    }
    return *item_;
}

std::optional<QString> OsSecretStore::Get(const QString& name)
{
    try {
        const std::lock_guard guard(CycleLock());
        const SecretMap map = ReadMap(Item());
        const auto found = map.constFind(name);
        if (found == map.cend())
            return std::nullopt;
        return *found;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

void OsSecretStore::Set(const QString& name, const QString& value)
{
    try {
        const std::lock_guard guard(CycleLock());
        Keyring::SecretItem& item = Item();
        SecretMap map = ReadMap(item);
        map.insert(name, value);
        WriteMap(item, map);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const SecureStoreUnavailableException&) {
        throw;
    } catch (...) {
        throw SecureStoreUnavailableException(std::current_exception());
    }
}

bool OsSecretStore::Remove(const QString& name)
{
    try {
        const std::lock_guard guard(CycleLock());
        Keyring::SecretItem& item = Item();
        SecretMap map = ReadMap(item);
        if (!map.remove(name))
            return false;
        WriteMap(item, map);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

}
