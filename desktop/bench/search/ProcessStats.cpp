#include "ProcessStats.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace Quillfen::Bench {

namespace {

std::int64_t StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(field);
    std::string line;
    for (int guard = 0; guard < 200 && std::getline(status, line); ++guard) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
            std::istringstream value(line.substr(length + 1));
            std::int64_t kilobytes = -1;
            value >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

}

double ProcessStats::CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    // The command name may hold blanks and parentheses; the fields after it do not.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    if (!(fields >> user >> system))
        return -1;
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

std::int64_t ProcessStats::PeakResidentBytes()
{
    const std::int64_t kilobytes = StatusKilobytes("VmHWM");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

std::int64_t ProcessStats::ResidentBytes()
{
    const std::int64_t kilobytes = StatusKilobytes("VmRSS");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

bool ProcessStats::ResetPeak()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

}
