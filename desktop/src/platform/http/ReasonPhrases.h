#pragma once

#include <QByteArray>

namespace Quillfen::Http {

// The standard reason phrase of a status code, for answers whose status line
// carries none (HTTP/2 has no reason phrase at all); empty for unknown codes.
QByteArray StandardReasonPhrase(int statusCode);

}
