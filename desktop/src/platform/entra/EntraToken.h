#pragma once

#include <QDateTime>
#include <QString>

namespace Quillfen::Entra {

// An access token and when it stops being valid. The token is a secret: never log
// it, show it or put it in an error message.
struct EntraToken {
    QString Token;
    QDateTime ExpiresOn;

    bool operator==(const EntraToken&) const = default;
};

}
