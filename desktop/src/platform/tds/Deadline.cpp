#include "platform/tds/Deadline.h"

#include <algorithm>

namespace Quillfen::Tds {

int Deadline::PollMilliseconds() const
{
    if (IsUnlimited())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(At - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

}
