// Records the whole first display into a package the way a recording runs: the screen movie in
// fragments, the pointer and key journals beside it. Prints "recording <origin seconds>" once the
// first frame is in, then records until the process is killed; it never stops on its own.
//   killed_recorder <package folder>

#include "capture/engines/CursorTracker.h"
#include "capture/engines/KeyboardEventTracker.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "platform/capture/X11ScreenContent.h"
#include "platform/input/PointerSampler.h"
#include "project/EventJournal.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <filesystem>

namespace {

QCoro::Task<> startRecording(pal::ScreenCaptureSession& session)
{
    const auto started = co_await session.start();
    if (!started) {
        std::fprintf(stderr, "couldn't start: %s\n", started.error().description().c_str());
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: killed_recorder <package>\n");
        return 2;
    }
    const std::filesystem::path package = argv[1];
    const auto content = pal::readScreenContent();
    if (!content || content->monitors.empty()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const auto& monitor = content->monitors.front();
    const pal::CaptureSource source{pal::DisplaySource{pal::displayIdentifier(monitor.name), monitor.bounds.width,
                                                       monitor.bounds.height, "Display 1"}};

    auto clock = std::make_shared<pal::CaptureTimelineClock>();
    auto sampler = pal::openX11PointerSampler();
    if (!sampler) {
        std::fprintf(stderr, "no pointer: %s\n", sampler.error().c_str());
        return 1;
    }
    pal::CursorTracker cursor({double(monitor.bounds.x), double(monitor.bounds.y), double(monitor.bounds.width),
                               double(monitor.bounds.height)},
                              pal::CursorTracker::defaultSampleInterval, clock, std::move(*sampler));
    pal::KeyboardEventTracker keys(clock);
    if (!cursor.journalTo(package / pal::cursorEventsJournalFileName)
        || !keys.journalTo(package / pal::keyboardEventsJournalFileName))
        return 1;
    cursor.start();
    keys.start();

    pal::ScreenCaptureSession session(pal::CaptureConfiguration{source, 30, pal::SystemAudioOff{}, false},
                                      package / "screen.mov", clock);
    session.setOnFirstFrame([&](pal::HostTime time) {
        const auto origin = clock->mapped(time);
        const double seconds = origin ? origin->seconds() : time.seconds();
        cursor.setOrigin(seconds);
        keys.setOrigin(seconds);
        std::printf("recording %.6f\n", time.seconds());
        std::fflush(stdout);
    });
    const auto starting = startRecording(session);
    return app.exec();
}
