#pragma once

#include "core/Identity/ISecretStore.h"

#include <QHash>

#include <atomic>
#include <mutex>

namespace Quillfen::Testing {

// Secrets kept in this process only, so that a test's or a benchmark's throw-away
// password never lands in the user's keyring. Counts its reads, for tests that
// check how often a password is looked up. Needs no GoogleTest: the benchmarks
// use it too.
class MemorySecretStore : public Core::Identity::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) override
    {
        std::lock_guard lock(lock_);
        ++gets_;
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

    int Gets() const { return gets_; }

private:
    std::mutex lock_;
    QHash<QString, QString> values_;
    std::atomic<int> gets_{0};
};

}
