// Timing of the per-frame zoom state on a one-hour 60 Hz pointer recording with one automatic
// zoom over the whole hour (clicks every 4 s), as the export asks for it: frames in order, a cold
// first frame late in the zoom, and random frames once the replay has been through the hour. Also
// counts pointer reads per frame and shows whether the centre keeps following the pointer, next to
// the replay bounded from the hold start. Plain timing loop.
//   build/bench/zoom/bench_zoom

#include "cursor/PointerPath.h"
#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

volatile double sink = 0;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main()
{
    auto events = bench::oneHourPointerPath();
    std::vector<CursorEvent> clicks;
    for (double t = 1; t < 3597; t += 4)
        clicks.push_back({t, 0.5, 0.5, CursorType::arrow, CursorEventKind::leftClick});
    const auto zooms = automaticZoomEvents(clicks);
    const ZoomEvent& zoom = zooms.front();
    std::printf("automatic zooms: %zu, %.1f s to %.1f s\n", zooms.size(), zoom.start, zoom.end);

    const CursorSmoother smoother(events);
    CursorSettings settings;
    const double trimEnd = 3600;
    ClipSegment whole;
    whole.id = Uuid::random();
    whole.sourceEnd = trimEnd;
    whole.timelineStart = 0;
    const TimelineMapper mapper(std::vector<ClipSegment>{whole}, 0, trimEnd);

    // Frames in order over a stretch, each engine fresh, so the first run also replays up to it.
    auto perCall = [&](double from, double to) {
        std::vector<double> runs;
        const int calls = 2000;
        for (int r = 0; r < 5; ++r) {
            const ZoomEngine engine(zooms, mapper);
            const auto start = Clock::now();
            double sum = 0;
            for (int i = 0; i < calls; ++i) {
                const double t = from + (to - from) * i / calls;
                sum += engine.renderState(t, smoother, settings, trimEnd).state.center.x();
            }
            sink = sum;
            runs.push_back(secondsSince(start) / calls);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };
    std::printf("renderState, frames in order 3000-3030 s, fresh engine: %.1f us per call (target < 300 us)\n",
                perCall(3000, 3030) * 1e6);
    std::printf("renderState, frames in order 30-60 s, fresh engine: %.1f us per call\n", perCall(30, 60) * 1e6);

    long reads = 0;
    const PointerSource counted = [&](double t) {
        ++reads;
        return smoother.position(t, settings, trimEnd);
    };
    const PointerSourceKey key = recordedPointerKey(smoother, settings, trimEnd);

    // The whole export in order at 60 fps: reads per frame and time per frame.
    {
        const ZoomEngine engine(zooms, mapper);
        long most = 0;
        const auto start = Clock::now();
        long frames = 0;
        for (double t = 0; t < 3600; t += 1.0 / 60, ++frames) {
            reads = 0;
            sink = engine.previewState(t, counted, key).state.center.x();
            most = std::max(most, reads);
        }
        std::printf("export order, 60 fps over the hour: %.1f us per frame, at most %ld pointer reads in one frame "
                    "(budget %d)\n",
                    secondsSince(start) / double(frames) * 1e6, most, ZoomEngine::thresholdSampleBudget);
    }

    // A seek to the end of the zoom with nothing replayed yet, then random frames within it.
    const ZoomEngine engine(zooms, mapper);
    const double last = zoom.end - 0.01;
    reads = 0;
    auto start = Clock::now();
    sink = engine.previewState(last, counted, key).state.center.x();
    std::printf("first frame at %.0f s, nothing replayed yet: %.2f ms, %ld pointer reads\n", last,
                secondsSince(start) * 1e3, reads);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> anyTime(zoom.start, zoom.end);
    std::vector<double> randomTimes(20000);
    for (double& t : randomTimes)
        t = anyTime(rng);
    long most = 0;
    start = Clock::now();
    for (double t : randomTimes) {
        reads = 0;
        sink = engine.previewState(t, counted, key).state.center.x();
        most = std::max(most, reads);
    }
    std::printf("random frames after that: %.1f us per call, at most %ld pointer reads in one call\n",
                secondsSince(start) / double(randomTimes.size()) * 1e6, most);

    // What a viewer sees: how often the pointer is outside the zoomed view, with the checkpointed
    // replay and with the replay bounded from the hold start.
    const PointerSource pointer = recordedPointer(smoother, settings, trimEnd);
    auto outsideShare = [&](double from, double to, bool bounded) {
        int outside = 0, frames = 0;
        for (double t = from; t < to; t += 0.5, ++frames) {
            const QPointF centre = bounded ? ZoomEngine::thresholdCenters(zoom, t, 0, pointer).current
                                           : engine.renderState(t, smoother, settings, trimEnd).state.center;
            const QPointF p = *smoother.position(t, settings, trimEnd);
            const double half = 0.5 / zoom.scale;
            outside += std::abs(p.x() - centre.x()) > half || std::abs(p.y() - centre.y()) > half;
        }
        return 100.0 * outside / frames;
    };
    for (const auto& [from, to] : {std::pair{5.0, 170.0}, std::pair{170.0, 3590.0}, std::pair{3000.0, 3590.0}})
        std::printf("pointer outside the zoomed view %.0f-%.0f s: %.0f %% of frames (bounded from the hold start: "
                    "%.0f %%)\n",
                    from, to, outsideShare(from, to, false), outsideShare(from, to, true));
    return 0;
}
