#pragma once

#include "platform/entra/RefreshTokenStore.h"
#include "platform/keyring/SecretItem.h"

#include <QUuid>

// A token cache of one test's own in the session's keyring: tests run in parallel
// processes against one keyring and never touch the program's "quillfen" item.
class PrivateTokenCache {
public:
    PrivateTokenCache()
        : name_(QStringLiteral("quillfen-test-") + QUuid::createUuid().toString(QUuid::Id128))
    {
    }
    ~PrivateTokenCache()
    {
        try {
            Quillfen::Keyring::SecretItem item(Quillfen::Entra::RefreshTokenStore(name_).ItemSettings());
            item.Clear();
        } catch (...) {
        }
    }

    const QString& Name() const { return name_; }

    QByteArray RawItem() const
    {
        return Quillfen::Keyring::SecretItem(Quillfen::Entra::RefreshTokenStore(name_).ItemSettings()).Read();
    }
    void PutRawItem(const QByteArray& bytes) const
    {
        Quillfen::Keyring::SecretItem item(Quillfen::Entra::RefreshTokenStore(name_).ItemSettings());
        item.Write(bytes);
    }

private:
    QString name_;
};
