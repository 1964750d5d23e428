#pragma once

#include "foundation/Error.h"

namespace Quillfen::Trawl {

// A search error whose message is one or two complete sentences for the user,
// shown unchanged. It is deliberately not an InvalidOperationError: those are
// recorded per database, while this one ends the whole search.
class TrawlException : public Error {
public:
    explicit TrawlException(QString message) : Error(std::move(message)) {}
    QString TypeName() const override { return QStringLiteral("TrawlException"); }
};

}
