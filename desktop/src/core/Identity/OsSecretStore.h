#pragma once

#include "core/Identity/ISecretStore.h"
#include "platform/keyring/SecretItemSettings.h"

#include <exception>
#include <memory>

namespace Quillfen::Keyring {
class SecretItem;
}

namespace Quillfen::Core::Identity {

// The user's named secrets as one map kept in a single Secret Service item. Every
// operation reads the whole item and every change writes it whole, so instances
// over the same item see each other's changes at once. All instances of the
// process share one lock around their read-change-write cycle, so two of them
// changing different names at the same moment lose nothing. Safe from any thread.
//
// The item holds the map as compact UTF-8 JSON (an object of texts). An item that
// exists but cannot be read or parsed is never overwritten: Set fails instead.
class OsSecretStore final : public ISecretStore {
public:
    // The program's own item: schema "com.quillfen.secrets" in the "default"
    // collection. Connects to nothing until the first operation.
    OsSecretStore();
    // Another item, for tools and tests that must not touch the user's secrets.
    explicit OsSecretStore(Keyring::SecretItemSettings settings);
    ~OsSecretStore() override;

    static Keyring::SecretItemSettings DefaultSettings();

    std::optional<QString> Get(const QString& name) override;
    void Set(const QString& name, const QString& value) override;
    bool Remove(const QString& name) override;

private:
    // The connection to the item, made on first use. A failure to connect is kept
    // and met again by every later operation of this instance; a new instance
    // tries afresh.
    Keyring::SecretItem& Item();

    Keyring::SecretItemSettings settings_;
    std::unique_ptr<Keyring::SecretItem> item_;
    std::exception_ptr connectFailure_;
};

}
