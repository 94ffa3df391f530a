// Writes what the test display showed and what recordings of it hold, one PNG each, into the folder
// given on the command line: a display recorded with the desktop icons hidden and the recorder's own
// window left out, and a partly covered window recorded before and after it was made narrower.
// Exits non-zero when a recording or a picture is missing.
#include "capture/engines/ScreenCaptureSession.h"
#include "capture/screen/ScreenTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

using namespace pal;
using namespace std::chrono_literals;

struct Shot {
    std::filesystem::path movie;
    std::vector<QImage> frames;
};

Shot record(const CaptureConfiguration& configuration, const std::filesystem::path& folder, const char* name,
            const std::function<void()>& during = {})
{
    Shot shot{folder / (std::string(name) + ".mov"), {}};
    std::filesystem::remove(shot.movie);
    ScreenCaptureSession session(configuration, shot.movie, std::make_shared<CaptureTimelineClock>());
    if (auto started = QCoro::waitFor(session.start()); !started) {
        std::fprintf(stderr, "%s: %s\n", name, started.error().description().c_str());
        return shot;
    }
    std::this_thread::sleep_for(400ms);
    if (during)
        during();
    std::this_thread::sleep_for(400ms);
    QCoro::waitFor(session.stop());
    test::forEachFrame(shot.movie, [&](const VideoFrame& frame) { shot.frames.push_back(frame.image); });
    std::filesystem::remove(shot.movie);
    return shot;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_gallery <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    QDir().mkpath(QString::fromStdString(folder.string()));
    std::vector<std::pair<std::string, QImage>> pictures;

    const auto content = readScreenContent();
    if (!content || content->monitors.empty())
        return 1;
    const auto& monitor = content->monitors.front();
    const CaptureSource display{DisplaySource{displayIdentifier(monitor.name), monitor.bounds.width, monitor.bounds.height, "Display 1"}};

    {
        // A desktop with a published wallpaper, icons, an application window and our indicator.
        test::ServerWindows windows;
        windows.publishWallpaper(0x2F5D8A);
        const auto desktop = windows.make(monitor.bounds, 0x2F5D8A, test::WindowOptions::typed("_NET_WM_WINDOW_TYPE_DESKTOP"));
        for (int i = 0; i < 4; ++i)
            windows.make({40, 40 + i * 90, 56, 56}, 0xE8E8E8, test::WindowOptions::inside(desktop));
        windows.lower(desktop);
        const auto application = windows.make({420, 220, 900, 560}, 0xF2F2F2);
        windows.make({0, 0, 900, 36}, 0x3A3A3A, test::WindowOptions::inside(application));
        windows.make({40, 80, 400, 24}, 0x1E88E5, test::WindowOptions::inside(application));
        windows.make({1500, 40, 360, 72}, 0xD32F2F, test::WindowOptions::ownedBy(::getpid())); // the indicator
        pictures.emplace_back("desktop-as-shown", test::grabScreen(monitor.bounds));
        const auto shot = record(CaptureConfiguration{display, 30, SystemAudioOff{}, true}, folder, "desktop-recorded");
        if (!shot.frames.empty())
            pictures.emplace_back("desktop-recorded-icons-hidden-indicator-left-out", shot.frames.back());
    }
    {
        // A window with four coloured quarters, partly covered, then made narrower while recorded.
        test::ServerWindows windows;
        const auto helper = windows.make({600, 300, 400, 300}, 0x000000);
        windows.make({0, 0, 200, 150}, 0xE53935, test::WindowOptions::inside(helper));
        windows.make({200, 0, 200, 150}, 0x43A047, test::WindowOptions::inside(helper));
        windows.make({0, 150, 200, 150}, 0x1E88E5, test::WindowOptions::inside(helper));
        windows.make({200, 150, 200, 150}, 0xFDD835, test::WindowOptions::inside(helper));
        windows.make({700, 350, 400, 300}, 0x808080);
        pictures.emplace_back("window-as-shown", test::grabScreen({560, 260, 600, 440}));
        const auto shot = record(CaptureConfiguration{CaptureSource{WindowSource{helper, "Quarters", "Quarters", {}, {}}}, 30,
                                                      SystemAudioOff{}, false},
                                 folder, "window-recorded", [&] { windows.resize(helper, 200, 300); });
        if (shot.frames.size() >= 2) {
            pictures.emplace_back("window-recorded-covered", shot.frames.front());
            pictures.emplace_back("window-recorded-narrower-letterboxed", shot.frames.back());
        }
    }

    bool complete = pictures.size() == 5;
    for (const auto& [name, image] : pictures)
        complete = image.save(QString::fromStdString((folder / (name + ".png")).string())) && complete;
    std::printf("%zu pictures in %s\n", pictures.size(), folder.c_str());
    return complete ? 0 : 1;
}
