// Timing of the per-frame cursor queries on a one-hour 60 Hz pointer recording: the drawn position
// followed by the trail samples, as the renderers ask for them. Plain timing loop.
//   build/bench/cursor/bench_cursor

#include "cursor/PointerPath.h"
#include "features/zoomcursor/cursor/CursorSmoother.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

volatile double sink = 0;

} // namespace

int main()
{
    const auto events = bench::oneHourPointerPath();
    std::vector<double> builds;
    for (int r = 0; r < 5; ++r) {
        const auto built = Clock::now();
        const CursorSmoother copy(events);
        builds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - built).count());
        sink = double(copy.moveSamples().size());
    }
    std::sort(builds.begin(), builds.end());
    const CursorSmoother smoother(events);
    std::printf("build from %zu events (%zu move samples): %.2f ms\n", events.size(), smoother.moveSamples().size(),
                builds[builds.size() / 2]);

    CursorSettings settings;
    settings.smoothingLevel = CursorSmoothingLevel::slow;
    settings.trailLevel = CursorTrailLevel::strong;
    settings.loopPosition = true;
    const double duration = 3600;

    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> inRecording(0, duration);
    std::vector<double> randomTimes(1'000'000);
    for (double& t : randomTimes)
        t = inRecording(rng);
    // Every frame of the hour at 60 fps, in order, as an export reads them.
    std::vector<double> frameTimes(std::size_t(duration * 60));
    for (std::size_t i = 0; i < frameTimes.size(); ++i)
        frameTimes[i] = double(i) / 60;

    auto perPair = [&](const std::vector<double>& times) {
        std::vector<double> runs;
        for (int r = 0; r < 5; ++r) {
            const auto start = Clock::now();
            double sum = 0;
            for (double t : times) {
                sum += smoother.position(t, settings, duration)->x();
                const auto trail = smoother.trailSamples(t, settings, duration);
                sum += trail.empty() ? 0 : trail.front().opacity;
            }
            sink = sum;
            runs.push_back(std::chrono::duration<double>(Clock::now() - start).count() / double(times.size()));
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };
    std::printf("position + trailSamples, random times: %.0f ns per pair (target < 2000 ns)\n",
                perPair(randomTimes) * 1e9);
    std::printf("position + trailSamples, %zu frames in order (%.0f-%.0f s): %.0f ns per pair (target < 2000 ns)\n",
                frameTimes.size(), frameTimes.front(), frameTimes.back(), perPair(frameTimes) * 1e9);

    const auto restStart = Clock::now();
    double sum = 0;
    for (std::size_t i = 0; i < 200'000; ++i)
        sum += smoother.stationaryDuration(randomTimes[i]);
    sink = sum;
    std::printf("stationaryDuration, random times: %.0f ns per call\n",
                std::chrono::duration<double>(Clock::now() - restStart).count() / 200'000 * 1e9);
    return 0;
}
