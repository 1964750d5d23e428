#pragma once

#include <QDateTime>
#include <QString>

namespace Quillfen::Core::Identity {

// A bearer token and the moment it stops being valid. The token is a secret:
// never log it, show it or put it in an error message.
struct AccessToken {
    QString Token;
    QDateTime ExpiresOn;

    bool operator==(const AccessToken&) const = default;
};

}
