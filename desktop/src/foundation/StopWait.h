#pragma once

#include <chrono>
#include <stop_token>

namespace Quillfen {

// Sleeps for the duration unless a stop is asked for first, in which case it
// raises OperationCanceled at once.
void SleepUnlessStopped(std::chrono::milliseconds duration, const std::stop_token& stop);

}
