#include "platform/http/CurlSettings.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace Quillfen::Http::Detail {

namespace {

std::mutex caMutex;
QByteArray& CaFile()
{
    static QByteArray file;
    return file;
}

}

void EnsureCurlReady()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetExtraCaFile(const QByteArray& path)
{
    std::lock_guard lock(caMutex);
    CaFile() = path;
}

QByteArray ExtraCaFile()
{
    std::lock_guard lock(caMutex);
    return CaFile();
}

QByteArray NoProxyList()
{
    // Setting the option replaces the environment's list, so that list is kept.
    QByteArray list;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list = value;
            break;
        }
    }
    if (list.trimmed() == "*")
        return "*";
    if (!list.isEmpty())
        list += ',';
    list += "localhost,127.0.0.1,::1,127.0.0.0/8,loopback";
    return list;
}

}
