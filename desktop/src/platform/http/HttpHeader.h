#pragma once

#include <QByteArray>

namespace Quillfen::Http {

// One header line as sent or received; names compare without regard to case
// wherever a header is looked up.
struct HttpHeader {
    QByteArray Name;
    QByteArray Value;

    bool operator==(const HttpHeader&) const = default;
};

}
