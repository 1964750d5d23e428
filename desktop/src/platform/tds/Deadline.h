#pragma once

#include <chrono>

namespace Quillfen::Tds {

using Clock = std::chrono::steady_clock;

// A point on the monotonic clock by which a wait must end; the far future when
// there is no limit.
struct Deadline {
    Clock::time_point At = Clock::time_point::max();

    static Deadline After(std::chrono::milliseconds span)
    {
        return span.count() <= 0 ? Deadline{} : Deadline{Clock::now() + span};
    }
    bool IsUnlimited() const { return At == Clock::time_point::max(); }
    bool Passed() const { return !IsUnlimited() && Clock::now() >= At; }
    // Milliseconds left for poll(): -1 for no limit, never more than an int holds.
    int PollMilliseconds() const;
};

}
