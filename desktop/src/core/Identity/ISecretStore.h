#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Core::Identity {

// Named secrets of the user, such as remembered SQL-login passwords and API keys.
// Names are compared exactly (case-sensitive).
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    // The value under the name; nothing when the name is absent or the store
    // cannot be read.
    virtual std::optional<QString> Get(const QString& name) = 0;
    // Stores the value under the name, replacing any earlier one. Raises
    // SecureStoreUnavailableException when the store cannot be read or written.
    virtual void Set(const QString& name, const QString& value) = 0;
    // Deletes the name; true when it was present and the change was stored, false
    // when it was absent or the store cannot be read or written.
    virtual bool Remove(const QString& name) = 0;
};

}
