// What refusing a damaged movie costs: each file of a folder (by default the reproducers the fuzz
// runs found, tests/fixtures/fuzz/media_probe) probed and opened for reading in a fresh child
// process, with its CPU time, wall time and the growth of its peak resident memory. The goal for
// each: refused in under 1 s and 100 MB.
//   build/bench/damaged_media/bench_damaged_media [folder]
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: probe, then open a reader; prints "<refused 0/1> <cpu s> <wall s> <growth KiB>".
int measureOne(const char* file)
{
    const long before = peakKiB();
    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto info = pal::probeMedia(file);
    const auto reader = pal::VideoFrameReader::open(file);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%d %.4f %.4f %ld\n", int(!info && !reader), cpuSeconds() - cpuStart, wall, peakKiB() - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "one")
        return measureOne(argv[2]);
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(PAL_SOURCE_DIR) / "tests" / "fixtures" / "fuzz" / "media_probe";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int missed = 0;
    for (const auto& file : files) {
        int out[2];
        if (::pipe(out) != 0)
            return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execl("/proc/self/exe", "bench_damaged_media", "one", file.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        char text[256] = {};
        const ssize_t got = ::read(out[0], text, sizeof text - 1);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        int refused = 0;
        double cpu = 0, wall = 0;
        long growth = 0;
        if (got <= 0 || std::sscanf(text, "%d %lf %lf %ld", &refused, &cpu, &wall, &growth) != 4) {
            std::printf("%-55s the child failed\n", file.filename().c_str());
            ++missed;
            continue;
        }
        const bool met = refused && wall < 1 && growth < 100 * 1024;
        missed += !met;
        std::printf("%-55s %s  cpu %7.3f s  wall %7.3f s  memory +%7.1f MiB  %s\n", file.filename().c_str(),
                    refused ? "refused " : "ACCEPTED", cpu, wall, double(growth) / 1024, met ? "met" : "MISSED");
    }
    return missed == 0 ? 0 : 2;
}
