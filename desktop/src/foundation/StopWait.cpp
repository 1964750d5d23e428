#include "foundation/StopWait.h"

#include "foundation/OperationCanceled.h"

#include <condition_variable>
#include <mutex>

namespace Quillfen {

void SleepUnlessStopped(std::chrono::milliseconds duration, const std::stop_token& stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nobody notifies the condition but the stop itself, so the predicate is the stop.
    if (wake.wait_for(lock, stop, duration, [] { return false; }) || stop.stop_requested())
        throw OperationCanceled();
}

}
