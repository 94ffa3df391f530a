// Opening and closing the editor, one project after another, as the window does: the memory the
// process holds (RSS) after each close, and how much it grew after the first. Each session opens a
// 1080p30 recording (made with the ffmpeg tool), shows it on the stage, plays a second, pauses and
// closes. Run under scripts/test-session (a display and a sound server):
//   scripts/test-session build/bench/editor_sessions/bench_editor_sessions [--sessions N] [--same]
// (N: how many sessions, 10 by default; --same: every session opens the same package instead of one
// package each.)
// With --paused S it then opens one more editor, plays a second, pauses and, from 2 s after the
// pause, measures for S seconds what the paused editor costs: this process and the sound server,
// in % of one core, with the event loop waiting as the program's does, and whether its sound
// output rests.

#include "editor/audio/AudioTrackPlayer.h"
#include "editor/audio/OverlayMoviePlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/EditorView.h"
#include "editor/screen/EditorScreenFixture.h"
#include "project/Scheduler.h"
#include "support/ProcessCpu.h"
#include "support/SpawnedProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace pal;
using namespace std::chrono_literals;

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void runEventsFor(std::chrono::milliseconds span)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(1000);
    }
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(1000);
    }
    return true;
}

// Runs the event loop as the program's does, sleeping between events.
void waitFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int sessions = 10;
    bool same = false;
    int pausedSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sessions") == 0 && i + 1 < argc)
            sessions = std::max(2, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--same") == 0)
            same = true;
        else if (std::strcmp(argv[i], "--paused") == 0 && i + 1 < argc)
            pausedSeconds = std::max(1, std::atoi(argv[++i]));
    }

    pal::testing::EditorScreenFixture fixture;
    const auto recording = fixture.folder() / "screen-1080p.mp4";
    const auto made = test::runProgram("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                  "testsrc2=s=1920x1080:r=30:d=6", "-c:v", "libx264", "-preset", "ultrafast",
                                                  "-g", "60", "-pix_fmt", "yuv420p",
                                                  QString::fromStdString(recording.string())});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg couldn't make the recording: %s\n", made.output.c_str());
        return 1;
    }
    const auto packageFor = [&](int index) {
        RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(6);
        project.source = {1920, 1080, 30};
        const auto package = fixture.package("session-" + std::to_string(index), project, 0);
        std::filesystem::copy_file(recording, package / *project.media.screen, std::filesystem::copy_options::overwrite_existing);
        return std::pair(project, package);
    };

    QWidget window;
    window.resize(1440, 900);
    window.show();
    // An editor of the package made for `index`, shown in the window, as the program opens one.
    const auto openEditor = [&](int index) {
        const auto [project, package] = packageFor(index);
        EditorSessionServices services{fixture.settings(), fixture.notifications, mainThreadScheduler(), nullptr,
                                       editorPlaybackFollowers(soundOutputTrackPlayers(), OverlayMoviePlayer::factory()),
                                       &AudioOutput::shared()};
        auto session = std::make_unique<EditorSession>(pal::testing::EditorScreenFixture::loaded(project), package,
                                                       std::move(services));
        auto* view = new EditorView(std::move(session), editorPlugIns(), EditorViewServices{fixture.appState, {}, {}},
                                    std::nullopt, &window);
        view->resize(window.size());
        view->show();
        return view;
    };
    std::printf("editor sessions opened and closed one after another, 1080p30 recording, window 1440x900 (%s):\n",
                same ? "the same package each time" : "a package of its own each time");
    double firstClosed = 0;
    double largest = 0;
    for (int index = 0; index < sessions; ++index) {
        auto* view = openEditor(same ? 0 : index);
        EditorViewModel& model = view->session().viewModel();
        if (!runUntil([&] { return !model.player().currentFrame().image.isNull(); }, 60s))
            std::printf("  session %d: no picture within a minute\n", index + 1);
        model.play();
        runEventsFor(1000ms);
        model.pause();
        runEventsFor(300ms);
        const double open = residentMegabytes();
        view->hide();
        // As the window's event loop deletes the editor it replaced.
        view->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runEventsFor(500ms);
        const double closed = residentMegabytes();
        if (index == 0)
            firstClosed = closed;
        largest = std::max(largest, closed);
        std::printf("  session %2d: RSS %.1f MB open, %.1f MB after closing\n", index + 1, open, closed);
        std::fflush(stdout);
    }
    std::printf("RSS growth after the first session over %d more: %.1f MB (largest after a close %.1f MB)\n", sessions - 1,
                residentMegabytes() - firstClosed, largest);
    if (pausedSeconds == 0)
        return 0;

    auto* view = openEditor(0);
    EditorViewModel& model = view->session().viewModel();
    runUntil([&] { return !model.player().currentFrame().image.isNull(); }, 60s);
    model.play();
    waitFor(1000ms);
    model.pause();
    waitFor(2000ms);
    const int server = bench::soundServerProcess();
    const int self = int(getpid());
    const double before = bench::processCpuSeconds(self);
    const double serverBefore = server ? bench::processCpuSeconds(server) : 0;
    QElapsedTimer elapsed;
    elapsed.start();
    waitFor(std::chrono::seconds(pausedSeconds));
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    std::printf("paused editor over %.1f s from 2 s after the pause: this process %.2f %% of a core, the sound server "
                "%.2f %% (the sound output %s; load %s)\n",
                seconds, (bench::processCpuSeconds(self) - before) / seconds * 100,
                server ? (bench::processCpuSeconds(server) - serverBefore) / seconds * 100 : -1.0,
                AudioOutput::shared().isResting() ? "rests" : "runs", bench::loadAverage().c_str());
    delete view;
    return 0;
}
