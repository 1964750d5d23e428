#pragma once

#include "platform/keyring/SecretItemSettings.h"

#include <QByteArray>

#include <memory>

namespace Quillfen::Keyring {

// One item in the Secret Service, known by its attributes, holding bytes that the
// service keeps protected. Every call blocks until the service answers and reports
// any failure as a KeyringError; nothing is cached, and nothing falls back to a
// file. The calls are safe from any thread and need no event loop.
class SecretItem {
public:
    // Connects to the Secret Service and opens an encrypted session with it. Raises
    // KeyringError when no Secret Service is reachable.
    explicit SecretItem(SecretItemSettings settings);
    ~SecretItem();
    SecretItem(const SecretItem&) = delete;
    SecretItem& operator=(const SecretItem&) = delete;

    const SecretItemSettings& Settings() const;

    // The item's bytes; empty when there is no such item. Raises KeyringError when
    // the item exists but cannot be read (a locked collection, a refused prompt).
    QByteArray Read() const;
    // Creates the item or replaces its bytes.
    void Write(const QByteArray& bytes);
    // Removes the item; gives whether there was one to remove.
    bool Clear();

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

}
