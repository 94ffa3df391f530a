// Opening a project in the editor as the window does (read on a load thread, then the session and
// the screen built and shown), for projects of many clip pieces: the time until the editor has
// painted, the processor it then keeps busy over 2 s, and the peak memory above that of a one-piece
// project. Each size runs in a process of its own, so that its peak is its own. Run under
// scripts/test-session (a display and a sound server):
//   scripts/test-session build/bench/editor_open/bench_editor_open [pieces ...]
// (10^4, the editor's piece limit, 10^5 and 4·10^5 pieces by default; past the limit the project is
// refused, and the line gives the time and memory that took.)

#include "editor/audio/AudioTrackPlayer.h"
#include "editor/audio/OverlayMoviePlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorScreenFixture.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/EditorView.h"
#include "project/JsonCoding.h"
#include "project/LoadedEditorProject.h"
#include "project/Scheduler.h"
#include "recording/RecordingMediaValidator.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace pal;
using namespace std::chrono_literals;

using bench::statusKiB;

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the paint events a widget gets.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Pieces of 0.1 s, each a stretch of a 10-s recording, one after another on the timeline, as a
// recording split at every pause leaves them (every fifth one cropped).
RecordingProject projectOfPieces(int pieces)
{
    RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(10);
    project.clipSegments.clear();
    for (int i = 0; i < pieces; ++i) {
        ClipSegment piece;
        piece.id = Uuid::random();
        piece.sourceStart = (i % 100) * 0.1;
        piece.sourceEnd = piece.sourceStart + 0.1;
        piece.timelineStart = i * 0.1;
        if (i % 5 == 0)
            piece.cropRegion = CropRegion{0.1, 0.1, 0.8, 0.8};
        project.clipSegments.push_back(piece);
    }
    project.trimRange = {0, pieces * 0.1};
    return project;
}

// In a child process: reads, builds and shows the editor; prints one line.
// Writes its peak above the start (KiB) to `peakOut`.
[[noreturn]] void openInChild(int argc, char** argv, int pieces, long baselineKiB, int peakOut)
{
    QApplication app(argc, argv);
    pal::testing::EditorScreenFixture fixture;
    const RecordingProject project = projectOfPieces(std::max(pieces, 1));
    const std::filesystem::path package = fixture.folder() / "large.pallastrome";
    std::filesystem::create_directories(package);
    std::filesystem::copy_file(fixture.media.frameNumberVideo("screen.mp4", 30, 10, 30), package / *project.media.screen);
    std::ofstream(package / "project.json", std::ios::binary | std::ios::trunc)
        << encodeJsonText(project, JsonLayout::compact).value();
    const auto bytes = std::filesystem::file_size(package / "project.json");

    QWidget window;
    window.resize(1440, 900);
    window.show();
    QApplication::processEvents();
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts here
    const long before = statusKiB("VmRSS:");

    QElapsedTimer clock;
    clock.start();
    std::optional<LoadedEditorProject::Result> loaded;
    QCoro::connect(LoadedEditorProject::load(package,
                                             [](const std::filesystem::path& movie) {
                                                 return RecordingMediaValidator::validateVideo(movie).has_value();
                                             }),
                   &app, [&](LoadedEditorProject::Result result) { loaded = std::move(result); });
    while (!loaded)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double readSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (!*loaded) {
        std::printf("open %7d pieces (project.json %5.1f MiB): refused after %.3f s, peak +%ld MiB: %s\n", pieces,
                    double(bytes) / (1 << 20), readSeconds, (statusKiB("VmHWM:") - before) / 1024,
                    loaded->error().description().c_str());
        std::fflush(stdout);
        const long none = 0;
        (void)!::write(peakOut, &none, sizeof none);
        std::_Exit(0);
    }
    EditorSessionServices services{fixture.settings(), fixture.notifications, mainThreadScheduler(), nullptr,
                                   editorPlaybackFollowers(soundOutputTrackPlayers(), OverlayMoviePlayer::factory()),
                                   &AudioOutput::shared()};
    auto session = std::make_unique<EditorSession>(std::move(**loaded), package, std::move(services));
    auto* view = new EditorView(std::move(session), editorPlugIns(), EditorViewServices{fixture.appState, {}, {}},
                                std::nullopt, &window);
    PaintCounter painted;
    view->installEventFilter(&painted);
    view->resize(window.size());
    view->show();
    while (painted.paints == 0)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double shownSeconds = double(clock.nsecsElapsed()) / 1e9;

    // What the editor keeps doing once it shows, with nobody touching it.
    const double busyFrom = processorSeconds();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const double busy = (processorSeconds() - busyFrom) / 2.0;
    const long peak = statusKiB("VmHWM:") - before;
    std::printf("open %7d pieces (project.json %5.1f MiB): read %6.2f s, editor shown at %6.2f s; then %3.0f%% of a "
                "processor; peak +%4ld MiB, %4ld MiB above one piece (targets: within 5 s, <= 300 MiB)\n",
                pieces, double(bytes) / (1 << 20), readSeconds, shownSeconds, busy * 100, peak / 1024,
                (peak - baselineKiB) / 1024);
    std::fflush(stdout);
    (void)!::write(peakOut, &peak, sizeof peak);
    std::_Exit(0);
}

// Runs one size in a child; answers its peak memory above its start in KiB (-1 when it had none).
long runChild(int argc, char** argv, int pieces, long baselineKiB)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        openInChild(argc, argv, pieces, baselineKiB, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    long peak = -1;
    if (::read(pipeEnds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return peak;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10'000, int(LoadedEditorProject::pieceLimit), 100'000, 400'000};
    // A one-piece project first: its peak is what the others are held to.
    const long baselineKiB = runChild(1, argv, 1, 0);
    if (baselineKiB < 0)
        return 1;
    for (const int pieces : sizes)
        runChild(1, argv, pieces, baselineKiB);
    return 0;
}
