#pragma once

namespace Quillfen::Http {

// When a send gives its response: once the whole content has been read, or as soon
// as the status and headers are in (the caller then reads or drops the content).
enum class HttpCompletion { ContentRead, HeadersRead };

}
