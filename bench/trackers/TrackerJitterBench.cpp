// How steady the pointer tracker's 60 Hz samples stay while an H.264 encoder keeps every core busy.
// Needs an X display (run it under scripts/test-session). Prints the spread of the intervals between
// consecutive samples.
//   bench_trackers [--seconds N] [--no-load]
#include "capture/engines/CursorTracker.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace pal;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 10;
    bool load = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--no-load") == 0)
            load = false;
    }
    auto sampler = openX11PointerSampler();
    if (!sampler) {
        std::fprintf(stderr, "no X display: %s\n", sampler.error().c_str());
        return 1;
    }

    QProcess encoder;
    if (load) {
        // 1080p60 through libx264 on every core, as long as the measurement runs.
        encoder.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60", "-t",
                                 QString::number(seconds + 5), "-c:v", "libx264", "-preset", "medium", "-threads", "0",
                                 "-f", "null", "-"});
        encoder.waitForStarted();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    auto clock = std::make_shared<CaptureTimelineClock>();
    CursorTracker tracker({0, 0, 1920, 1080}, CursorTracker::defaultSampleInterval, clock, std::move(*sampler));
    tracker.setOrigin(clock->now().seconds());
    tracker.start();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto events = tracker.stop();
    if (load) {
        encoder.kill();
        encoder.waitForFinished();
    }

    std::vector<double> intervals;
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i].event == CursorEventKind::move)
            intervals.push_back((events[i].timestamp - events[i - 1].timestamp) * 1000.0);
    if (intervals.empty()) {
        std::fprintf(stderr, "no samples\n");
        return 1;
    }
    std::vector<double> deviation;
    for (const double ms : intervals)
        deviation.push_back(std::abs(ms - 1000.0 / 60.0));
    std::ranges::sort(deviation);
    const auto at = [&](double q) { return deviation[std::min(deviation.size() - 1, std::size_t(q * double(deviation.size())))]; };
    std::printf("pointer samples: %zu in %.1f s (%s)\n", events.size(), seconds, load ? "encoder on every core" : "idle");
    std::printf("interval jitter (|interval - 16.67 ms|): p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms\n", at(0.5),
                at(0.95), at(0.99), deviation.back());
    return 0;
}
