#pragma once
// Memory figures of this process, from /proc/self/status.

#include <fstream>
#include <string>
#include <string_view>

namespace pal::bench {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), 0 when it isn't there.
inline long statusKiB(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    return 0;
}

} // namespace pal::bench
