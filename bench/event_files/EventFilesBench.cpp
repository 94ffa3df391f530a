// Writes one hour of pointer events (60 samples a second) to cursor-events.json and reads it back,
// each read in a fresh process so that its peak resident memory is its own.
//   bench_event_files            run the whole measurement
//   bench_event_files read FILE  (internal) read FILE once and print seconds and peak RSS
//   bench_event_files dom FILE   (internal) the same through a whole JSON document, for comparison
#include "project/RecordedEventFiles.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int samplesPerSecond = 60;
constexpr int recordingSeconds = 3600;
constexpr int readRuns = 5;
constexpr double readTargetSeconds = 1.0;
constexpr double memoryTargetFactor = 3.0;

std::vector<pal::CursorEvent> hourOfPointer()
{
    std::vector<pal::CursorEvent> events;
    const int total = samplesPerSecond * recordingSeconds;
    events.reserve(std::size_t(total));
    for (int i = 0; i < total; ++i) {
        const double t = double(i) / samplesPerSecond;
        pal::CursorEvent e{t, 0.5 + 0.45 * std::sin(t * 0.7), 0.5 + 0.45 * std::cos(t * 0.3),
                           pal::CursorType(i / 600 % 6), pal::CursorEventKind::move};
        // Every two seconds the tick's second record is a click at the same place.
        if (i % 120 == 1) {
            e = events.back();
            e.event = pal::CursorEventKind::leftClick;
        }
        events.push_back(e);
    }
    return events;
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int readOnce(const char* file, bool viaDocument)
{
    const long baseline = peakRssKiB();
    const auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    if (viaDocument) {
        std::ifstream in(file);
        const auto document = nlohmann::json::parse(in);
        count = document.size();
    } else {
        const auto events = pal::readCursorEventsFile(file);
        if (!events) {
            std::fprintf(stderr, "%s\n", events.error().description().c_str());
            return 1;
        }
        count = events->size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu %.6f %ld %ld\n", count, seconds, baseline, peakRssKiB());
    return 0;
}

struct ChildResult {
    std::size_t count = 0;
    double seconds = 0;
    long baselineKiB = 0;
    long peakKiB = 0;
};

bool runChild(const char* mode, const std::string& file, ChildResult& out)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl("/proc/self/exe", "bench_event_files", mode, file.c_str(), nullptr);
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text.c_str(), "%zu %lf %ld %ld", &out.count, &out.seconds, &out.baselineKiB, &out.peakKiB) == 4;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        return readOnce(argv[2], std::string(argv[1]) == "dom");

    char folderTemplate[] = "/tmp/pal-event-files-XXXXXX";
    if (!mkdtemp(folderTemplate))
        return 1;
    const std::filesystem::path folder = folderTemplate;
    const std::filesystem::path file = folder / pal::cursorEventsFileName;

    const auto events = hourOfPointer();
    const auto writeStart = std::chrono::steady_clock::now();
    const auto written = pal::writeCursorEventsFile(file, events);
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().description().c_str());
        return 1;
    }
    const double fileMiB = double(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
    std::printf("records            %zu\n", events.size());
    std::printf("file size          %.1f MiB\n", fileMiB);
    std::printf("write (sort, encode, fsync, rename)  %.3f s\n", writeSeconds);

    int failures = 0;
    for (const char* mode : {"read", "dom"}) {
        std::vector<ChildResult> runs;
        for (int i = 0; i < readRuns; ++i) {
            ChildResult r;
            if (!runChild(mode, file.string(), r) || r.count != events.size()) {
                std::fprintf(stderr, "%s run failed\n", mode);
                return 1;
            }
            runs.push_back(r);
        }
        std::sort(runs.begin(), runs.end(), [](const ChildResult& a, const ChildResult& b) { return a.seconds < b.seconds; });
        const ChildResult& median = runs[runs.size() / 2];
        const double peakMiB = double(median.peakKiB) / 1024.0;
        const double growthMiB = double(median.peakKiB - median.baselineKiB) / 1024.0;
        std::printf("%-6s median of %d: %.3f s, peak RSS %.1f MiB (%.2fx file), growth while reading %.1f MiB\n",
                    mode, readRuns, median.seconds, peakMiB, peakMiB / fileMiB, growthMiB);
        if (std::string(mode) == "read") {
            const bool fast = median.seconds < readTargetSeconds;
            const bool small = peakMiB < memoryTargetFactor * fileMiB;
            std::printf("       target read < %.1f s: %s; peak < %.0fx file: %s\n", readTargetSeconds,
                        fast ? "met" : "MISSED", memoryTargetFactor, small ? "met" : "MISSED");
            failures += !fast + !small;
        }
    }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 2;
}
