// One minute recorded the way a new user would: the program started in a fresh home folder, the
// default hot key (Super+Shift+R) pressed, the screen changing 120 times a second, the pointer moving
// all the time with a click every two seconds, the hot key pressed again. Then the package is read
// back and the figures printed: pictures in the movie and how far each lies from the time it was
// taken, pointer samples over the minute, clicks found of those given, where the movie ends against
// the stop.
//   scripts/test-session scripts/with-window-manager build/bench/endtoend/bench_endtoend [--seconds 60]
#include "capture/engines/HostTime.h"
#include "capture/screen/ScreenTestSupport.h"
#include "platform/media/MediaProbe.h"
#include "project/RecordedEventFiles.h"
#include "support/ProgramProcess.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace pal;

namespace {

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 60;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);

    test::FreshHome home;
    auto environment = home.environment();
    environment.insert("QT_LOGGING_RULES", test::pictureTimesRule);
    // A patch of the screen changing colour faster than the recording's 60 frames a second, for the
    // whole run: every frame has something new to show.
    test::ServerWindows windows;
    const auto patch = windows.make({300, 300, 240, 160}, 0x000000);
    std::atomic<bool> stopping = false;
    std::atomic<long> changes = 0;
    std::thread changer([&] {
        const auto start = std::chrono::steady_clock::now();
        for (long step = 1; !stopping; ++step) {
            std::this_thread::sleep_until(start + step * std::chrono::microseconds(8333));
            windows.setColour(patch, std::uint32_t(step * 0x10305) & 0xFFFFFF);
            ++changes;
        }
    });
    test::XTestInput input;
    input.movePointer(960, 540);
    test::Program program(PAL_APP_BINARY, environment);
    QThread::sleep(3); // the program shows its window

    test::pressDefaultHotKey(input);
    if (!waitUntil([&] { return !test::loggedPictureTimes(program.log()).empty(); }, 60)) {
        std::fprintf(stderr, "the hot key started no recording\n%s\n", program.log().constData());
        stopping = true;
        changer.join();
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    int clicks = 0;
    for (int step = 0;; ++step) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (t >= seconds)
            break;
        // Round and round the middle of the screen, a step every 20 ms.
        input.movePointer(960 + int(500 * std::cos(t)), 540 + int(300 * std::sin(t)));
        if (step % 100 == 50) { // a quick click every 2 s
            input.pressButton();
            input.releaseButton();
            ++clicks;
        }
        // The program's log is read as it comes (a full pipe would hold up the program's capture).
        QCoreApplication::processEvents();
        program.log();
        QThread::msleep(20);
    }
    const std::int64_t stopPressedNs = monotonicNow().nanoseconds;
    test::pressDefaultHotKey(input);
    const auto packages = home.packages();
    if (packages.size() != 1 || !waitUntil([&] { return std::filesystem::is_regular_file(packages.front() / "project.json"); }, 300)) {
        std::fprintf(stderr, "no finished package (%zu packages)\n", packages.size());
        stopping = true;
        changer.join();
        return 1;
    }
    const std::int64_t finishedNs = monotonicNow().nanoseconds;
    stopping = true;
    changer.join();
    const auto package = packages.front();

    const auto taken = test::loggedPictureTimes(program.log());
    const auto pictures = test::moviePictureTimes(package / "screen.mov");
    const auto errors = test::pictureTimeErrors(pictures, taken);
    const auto within = std::ranges::count_if(errors, [](double e) { return e <= 0.001; });
    const double worst = errors.empty() ? 0 : std::ranges::max(errors);
    const auto movie = probeMedia(package / "screen.mov");
    const double duration = movie && movie->duration ? movie->duration->seconds() : -1;
    const auto events = readCursorEventsFile(package / "cursor-events.json");
    std::vector<double> moves;
    long found = 0;
    if (events)
        for (const auto& e : *events)
            (e.event == CursorEventKind::move ? (void)moves.push_back(e.timestamp) : (void)++found);
    double longestGap = 0;
    for (std::size_t i = 1; i < moves.size(); ++i)
        longestGap = std::max(longestGap, moves[i] - moves[i - 1]);

    std::printf("package: %s\n", package.filename().c_str());
    std::printf("screen changes: %ld in all\n", changes.load());
    if (const auto* statistics = std::strstr(program.log().constData(), "Stream statistics"))
        std::printf("%.*s\n", int(std::strcspn(statistics, "\n")), statistics);
    std::printf("pictures in the movie: %zu (%zu taken); within 1 ms of their taking: %ld; worst %.3f ms\n", pictures.size(),
                taken.size(), long(within), worst * 1000);
    std::printf("movie: %.3f s; stop pressed at %.3f s, saved by %.3f s after the first picture\n", duration,
                double(stopPressedNs - taken.front()) / 1e9, double(finishedNs - taken.front()) / 1e9);
    std::printf("pointer samples: %zu from %.3f s to %.3f s, longest gap %.1f ms\n", moves.size(), moves.empty() ? 0 : moves.front(),
                moves.empty() ? 0 : moves.back(), longestGap * 1000);
    std::printf("clicks: %ld recorded of %d given\n", found, clicks);
    return 0;
}
