#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace Quillfen::Keyring {

// Which Secret Service item a SecretItem reads and writes: the item is found by its
// schema name and attributes; new items go to the collection with the label.
struct SecretItemSettings {
    // Stored by the service as the "xdg:schema" attribute and matched on lookup.
    QString Schema;
    // A collection alias such as "default", or a collection's object path.
    QString Collection;
    QString Label;
    QList<std::pair<QString, QString>> Attributes;

    bool operator==(const SecretItemSettings&) const = default;
};

}
