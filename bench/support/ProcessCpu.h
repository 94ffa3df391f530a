#pragma once
// CPU time of a process and of the sound server, read from /proc, for benchmarks that say what an
// idle program costs; and the load average to print beside each figure.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace pal::bench {

// The sound server's process, found by the socket PULSE_SERVER names on its command line; 0 if not.
inline int soundServerProcess()
{
    const char* server = std::getenv("PULSE_SERVER");
    if (!server || std::strncmp(server, "unix:", 5) != 0)
        return 0;
    const std::string socket = server + 5;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.rfind("pulseaudio", 0) == 0 && line.find(socket) != std::string::npos)
            return std::stoi(name);
    }
    return 0;
}

// CPU seconds (user and system) a process has used.
inline double processCpuSeconds(int pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto fields = text.rfind(')');
    if (fields == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(fields + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        rest >> skip;
    double user = 0;
    double system = 0;
    rest >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace pal::bench
