#pragma once

#include "core/Identity/ISecretStore.h"

#include <QHash>

#include <mutex>

namespace Quillfen::Bench {

// Secrets kept in this process only: the benchmark's throw-away password must
// not land in the user's keyring.
class MemorySecretStore : public Core::Identity::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) override
    {
        std::lock_guard lock(lock_);
        const auto found = values_.constFind(name);
        return found == values_.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void Set(const QString& name, const QString& value) override
    {
        std::lock_guard lock(lock_);
        values_.insert(name, value);
    }
    bool Remove(const QString& name) override
    {
        std::lock_guard lock(lock_);
        return values_.remove(name) > 0;
    }

private:
    std::mutex lock_;
    QHash<QString, QString> values_;
};

}
