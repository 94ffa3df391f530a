// Timing of the per-frame zoom state on a one-hour 60 Hz pointer recording with one automatic
// zoom over the whole hour (clicks every 4 s), as the export asks for it. Also reports how far
// into the hold the threshold replay gets before its sample budget is spent. Plain timing loop.
//   build/bench/zoom/bench_zoom

#include "cursor/PointerPath.h"
#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

volatile double sink = 0;

} // namespace

int main()
{
    auto events = bench::oneHourPointerPath();
    std::vector<CursorEvent> clicks;
    for (double t = 1; t < 3597; t += 4)
        clicks.push_back({t, 0.5, 0.5, CursorType::arrow, CursorEventKind::leftClick});
    const auto zooms = automaticZoomEvents(clicks);
    std::printf("automatic zooms: %zu, %.1f s to %.1f s\n", zooms.size(), zooms.front().start, zooms.front().end);

    const CursorSmoother smoother(events);
    CursorSettings settings;
    const double trimEnd = 3600;
    ClipSegment whole;
    whole.id = Uuid::random();
    whole.sourceEnd = trimEnd;
    whole.timelineStart = 0;
    const ZoomEngine engine(zooms, TimelineMapper(std::vector<ClipSegment>{whole}, 0, trimEnd));

    auto perCall = [&](double from, double to) {
        std::vector<double> runs;
        const int calls = 2000;
        for (int r = 0; r < 5; ++r) {
            const auto start = Clock::now();
            double sum = 0;
            for (int i = 0; i < calls; ++i) {
                const double t = from + (to - from) * i / calls;
                sum += engine.renderState(t, smoother, settings, trimEnd).state.center.x();
            }
            sink = sum;
            runs.push_back(std::chrono::duration<double>(Clock::now() - start).count() / calls);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };
    std::printf("renderState late in the zoom (3000-3030 s): %.1f us per call (target < 300 us)\n",
                perCall(3000, 3030) * 1e6);
    std::printf("renderState early in the zoom (30-60 s): %.1f us per call\n", perCall(30, 60) * 1e6);

    // Pointer reads per call, and the first hold time at which the budget is spent.
    long reads = 0;
    const PointerSource counted = [&](double t) {
        ++reads;
        return smoother.position(t, settings, trimEnd);
    };
    long most = 0;
    double spentAt = -1;
    for (double t = 1; t < 3599; t += 1.0 / 6) {
        reads = 0;
        sink = engine.previewState(t, counted).state.center.x();
        most = std::max(most, reads);
        if (spentAt < 0 && reads >= ZoomEngine::thresholdSampleBudget)
            spentAt = t;
    }
    std::printf("most pointer reads in one call: %ld (budget %d)\n", most, ZoomEngine::thresholdSampleBudget);
    std::printf("budget first spent at t = %.1f s, %.1f s after the hold start; the centre stays put from there\n",
                spentAt, spentAt - std::max(zooms.front().start, zooms.front().peak - *zooms.front().holdDuration / 2));

    // What a viewer sees around and after that point: the largest centre step between frames, and
    // how often the pointer is outside the zoomed view.
    double largestStep = 0;
    QPointF previous = engine.renderState(spentAt - 20, smoother, settings, trimEnd).state.center;
    for (double t = spentAt - 20; t < spentAt + 20; t += 1.0 / 60) {
        const QPointF c = engine.renderState(t, smoother, settings, trimEnd).state.center;
        largestStep = std::max(largestStep, std::hypot(c.x() - previous.x(), c.y() - previous.y()));
        previous = c;
    }
    auto outsideShare = [&](double from, double to) {
        int outside = 0, frames = 0;
        for (double t = from; t < to; t += 0.5, ++frames) {
            const ZoomState z = engine.renderState(t, smoother, settings, trimEnd).state;
            const QPointF p = *smoother.position(t, settings, trimEnd);
            const double half = 0.5 / z.scale;
            outside += std::abs(p.x() - z.center.x()) > half || std::abs(p.y() - z.center.y()) > half;
        }
        return double(outside) / frames;
    };
    std::printf("largest centre step between frames within 20 s of that point: %.4f\n", largestStep);
    std::printf("pointer outside the zoomed view: %.0f %% of frames before it, %.0f %% after\n",
                100 * outsideShare(zooms.front().start + 5, spentAt), 100 * outsideShare(spentAt, 3590));
    return 0;
}
