#include "platform/http/HttpTestHooks.h"

#include "platform/http/CurlSettings.h"

namespace Quillfen::Http::TestHooks {

void TrustCaFile(const QString& path)
{
    Detail::SetExtraCaFile(path.toLocal8Bit());
}

}
