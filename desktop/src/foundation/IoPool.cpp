#include "foundation/IoPool.h"

#include <algorithm>
#include <thread>

namespace Quillfen::Core {

QThreadPool* IoPool()
{
    // Threads here mostly wait on sockets and processes, so there are many more of
    // them than cores; four searched databases and their script reads fit at once.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        created->setMaxThreadCount(std::max(32, cores * 4));
        created->setExpiryTimeout(60'000);
        return created;
    }();
    return pool;
}

}
