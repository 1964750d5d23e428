#pragma once

#include <sys/types.h>

#include <cstdint>

namespace Quillfen::Bench {

// Figures the kernel keeps about a process, read from /proc.
class ProcessStats {
public:
    // User and system CPU time the process used so far; -1 when unreadable.
    static double CpuSeconds(pid_t pid);
    // The largest resident set this process had (VmHWM); -1 when unreadable.
    static std::int64_t PeakResidentBytes();
    // The resident set now (VmRSS); -1 when unreadable.
    static std::int64_t ResidentBytes();
    // Starts the peak over from the present resident set, so that each
    // measurement gets its own peak; false where the kernel does not allow it.
    static bool ResetPeak();
};

}
