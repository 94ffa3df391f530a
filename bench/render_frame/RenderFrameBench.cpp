// What a render job costs, on a package made for the run:
//  - preparing a project whose pointer file holds 216,000 moves and 1,800 clicks (an hour at 60 Hz):
//    reading the file, smoothing the path, checking the click order, building the mappings and
//    engines, wall time and the thread's CPU time (system time is mostly first touches of fresh
//    memory, which some virtual machines make costly); then a renderer over the prepared project
//    (its decoders and compositor);
//  - ms per frame, asked for in order as an export does, for a 10 s 1920x1080 60 fps recording
//    (testsrc2, H.264) with the heaviest look: a mesh background with padding, shadow and rounded
//    corners, a tilted card, a moving zoom with its motion blur, a blur overlay, two text overlays,
//    the cursor with its trail and click rings, a key badge and a camera bubble with its shadow.
//    "decode" is the screen and camera reading alone, through the same frame sources.
// One decoder thread and one image-operations thread: pin it to one core.
//   taskset -c 3 build/bench/render_frame/bench_render_frame [seconds, default 10]
#include "features/decorations/background/BackgroundPreset.h"
#include "project/RecordedEventFiles.h"
#include "render/FrameRenderer.h"
#include "support/TextOverlayLook.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

constexpr int fps = 60;
constexpr int pointerEventCount = 216'000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct ThreadTimes {
    double user = 0;
    double system = 0;
};

ThreadTimes threadTimes()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(1'800'000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool makeMovie(const QString& path, QSize size, int rate, int seconds)
{
    const QString gop = QString::number(2 * rate);
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("testsrc2=s=%1x%2:r=%3:d=%4").arg(size.width()).arg(size.height()).arg(rate).arg(seconds),
                      "-c:v", "libx264", "-preset", "veryfast", "-g", gop, "-keyint_min", gop, "-sc_threshold", "0",
                      "-pix_fmt", "yuv420p", "-threads", "4", path});
}

// An hour of pointer movement at 60 Hz, wandering over the screen, with a click every two seconds.
std::vector<CursorEvent> pointerHour()
{
    std::vector<CursorEvent> events;
    events.reserve(pointerEventCount + pointerEventCount / 120);
    for (int i = 0; i < pointerEventCount; ++i) {
        const double t = double(i) / fps;
        const CursorEvent move{t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.25 * std::cos(t * 0.4), CursorType::arrow,
                               CursorEventKind::move};
        events.push_back(move);
        if (i % 120 == 60) {
            CursorEvent click = move;
            click.event = CursorEventKind::leftClick;
            events.push_back(click);
        }
    }
    return events;
}

std::vector<KeyboardEvent> keyPresses(int seconds)
{
    std::vector<KeyboardEvent> presses;
    for (int i = 0; i < seconds; ++i) {
        KeyboardEvent press;
        press.id = Uuid::random();
        press.timestamp = i + 0.3;
        press.keyCode = 1;
        press.keyLabel = "S";
        press.modifiers.rawValue = 1;
        presses.push_back(press);
    }
    return presses;
}

RecordingProject heaviestProject(int seconds)
{
    RecordingProject project;
    project.source = {1920, 1080, fps};
    project.trimRange = {0, double(seconds)};
    project.media.screen = "screen.mov";
    project.media.camera = "camera.mov";
    project.media.cursorEvents = "cursor-events.json";
    project.media.keyboardEvents = "keyboard-events.json";
    project.canvas.background = BackgroundPreset::meshPresets().front().background;
    project.canvas.padding = 80;
    project.canvas.cornerRadius = 16;
    project.canvas.shadowEnabled = true;
    project.canvas.shadowOpacity = 0.45;
    project.cursor.trailLevel = CursorTrailLevel::strong;
    project.cursor.clickVisualEffect = ClickVisualEffect::ripple;
    project.keyboardOverlaySettings.isVisible = true;
    project.camera.enabled = true;
    project.camera.isDetached = false;
    project.camera.shape = CameraShape::circle;

    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceStart = 0;
    piece.sourceEnd = seconds;
    piece.timelineStart = 0;
    piece.screenMotion3D = ScreenMotion3D{{8, -14, 0, 0.6, 1, 0, 0}, {12, -10, 2, 0.6, 1, 0, 0}};
    project.clipSegments = {piece};

    std::vector<ZoomEvent> zooms;
    for (int start = 0; start + 4 <= seconds; start += 5) {
        ZoomEvent zoom;
        zoom.id = Uuid::random();
        zoom.start = start;
        zoom.peak = start + 2;
        zoom.end = start + 4.5;
        zoom.scale = 1.6;
        zoom.trackingMode = ZoomTrackingMode::cursor;
        zoom.motionBlurIntensity = 1;
        zooms.push_back(zoom);
    }
    project.zoomEvents = zooms;

    MediaOverlay blur;
    blur.id = Uuid::random();
    blur.frame = {0.62, 0.1, 0.3, 0.3};
    blur.cornerRadius = 20;
    blur.duration = seconds;
    blur.effect = OverlayEffect{OverlayEffect::Blur{0.6}};
    project.mediaOverlays = {bench::captionOverlay("Open the quarterly report", {0.06, 0.76, 0.4, 0.14}, seconds), blur,
                             bench::captionOverlay("Then press Export", {0.55, 0.8, 0.36, 0.12}, seconds)};
    return project;
}

FrameRendererOptions oneThread()
{
    FrameRendererOptions options;
    options.sources.decoderThreadCount = 1;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // The figures are per core: one thread for the image operations unless asked otherwise.
    ::setenv("PAL_IMAGEOPS_THREADS", "1", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    const std::filesystem::path package = dir.path().toStdString();
    std::printf("making a %d s 1920x1080 %d fps recording and a camera movie...\n", seconds, fps);
    if (!makeMovie(QString::fromStdString((package / "screen.mov").string()), {1920, 1080}, fps, seconds)
        || !makeMovie(QString::fromStdString((package / "camera.mov").string()), {640, 480}, 30, seconds)) {
        std::fprintf(stderr, "ffmpeg could not make the input\n");
        return 1;
    }
    const auto pointer = pointerHour();
    if (!writeCursorEventsFile(package / "cursor-events.json", pointer)
        || !writeKeyboardEventsFile(package / "keyboard-events.json", keyPresses(seconds))) {
        std::fprintf(stderr, "could not write the event files\n");
        return 1;
    }
    const RecordingProject project = heaviestProject(seconds);
    const QSize canvas(1920, 1080);

    // Each repeat reads its own copy of the file: an unchanged file read before would come from
    // the recordings already prepared.
    std::vector<double> prepareTimes, prepareUser, prepareSystem, rendererTimes;
    for (int r = 0; r < 5; ++r) {
        const std::string name = "cursor-events-" + std::to_string(r) + ".json";
        std::filesystem::copy_file(package / "cursor-events.json", package / name);
        RecordingProject copy = project;
        copy.media.cursorEvents = name;
        const ThreadTimes before = threadTimes();
        const auto start = Clock::now();
        const auto prepared = PreparedRenderProject::prepare(copy, package, canvas);
        prepareTimes.push_back(secondsSince(start));
        const ThreadTimes after = threadTimes();
        prepareUser.push_back(after.user - before.user);
        prepareSystem.push_back(after.system - before.system);
        const auto built = Clock::now();
        FrameRenderer renderer(prepared, oneThread());
        rendererTimes.push_back(secondsSince(built));
        if (prepared->pointer().eventCount() != pointer.size()) {
            std::fprintf(stderr, "the pointer file was not read whole\n");
            return 1;
        }
    }
    std::printf("prepare with %zu pointer events (read, smooth, index): median %.1f ms, least %.1f ms (target < 150 ms);"
                " its thread's CPU: median %.1f ms user + %.1f ms system (page faults)\n",
                pointer.size(), percentile(prepareTimes, 0.5) * 1e3, percentile(prepareTimes, 0) * 1e3,
                percentile(prepareUser, 0.5) * 1e3, percentile(prepareSystem, 0.5) * 1e3);
    std::printf("renderer over the prepared project (decoders, compositor): median %.1f ms\n",
                percentile(rendererTimes, 0.5) * 1e3);
    {
        const auto readStart = Clock::now();
        auto events = readCursorEventsFile(package / "cursor-events.json");
        const double read = secondsSince(readStart);
        const auto smoothStart = Clock::now();
        const PointerRecording recording(std::move(events.value()));
        std::printf("  of which reading the file %.1f ms, smoothing and indexing %.1f ms\n", read * 1e3,
                    secondsSince(smoothStart) * 1e3);
    }
    // The next job over the same unchanged file takes the recording prepared by the one before.
    const auto first = PreparedRenderProject::prepare(project, package, canvas);
    const auto sharedStart = Clock::now();
    const auto again = PreparedRenderProject::prepare(project, package, canvas);
    std::printf("prepare again over the unchanged file: %.2f ms (shares the pointer recording: %s)\n",
                secondsSince(sharedStart) * 1e3, &first->pointer() == &again->pointer() ? "yes" : "no");

    // Decoding alone, through the same sources the renderer uses.
    const int frames = seconds * fps;
    {
        FrameSources sources(project, package, again->cameraInitialSourceTime(), oneThread().sources);
        const double cpu = cpuSeconds();
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) {
            const auto times = again->sourceTimes(double(i) / fps);
            if (!sources.screenFrame(*times.screen, true)) {
                std::fprintf(stderr, "decoding failed at frame %d\n", i);
                return 1;
            }
            (void)sources.cameraFrame(*times.camera, true);
        }
        std::printf("decode (screen + camera) in order: %.2f ms/frame wall, %.2f ms/frame CPU\n",
                    secondsSince(start) * 1e3 / frames, (cpuSeconds() - cpu) * 1e3 / frames);
    }

    FrameRenderer renderer(again, oneThread());
    std::vector<double> perFrame;
    perFrame.reserve(std::size_t(frames));
    QImage frame;
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / fps;
        const auto times = again->sourceTimes(t);
        const auto one = Clock::now();
        if (!renderer.renderInto(frame, times.screen, times.camera, true, t)) {
            std::fprintf(stderr, "rendering failed at frame %d\n", i);
            return 1;
        }
        perFrame.push_back(secondsSince(one));
    }
    const double wall = secondsSince(start);
    std::printf("render in order (decode + compose), %d frames: p50 %.2f ms, p95 %.2f ms, mean %.2f ms wall, "
                "%.2f ms/frame CPU; %.1f frames/s\n",
                frames, percentile(perFrame, 0.5) * 1e3, percentile(perFrame, 0.95) * 1e3, wall * 1e3 / frames,
                (cpuSeconds() - cpu) * 1e3 / frames, frames / wall);
    const auto* reader = renderer.sources().screenReader();
    std::printf("screen reader restarts: %d\n", reader ? reader->restartCount() : -1);
    // The last frame, for a look at what was measured.
    if (const QByteArray folder = qgetenv("PAL_SCREENSHOT_DIR"); !folder.isEmpty())
        frame.save(QString::fromUtf8(folder) + "/render_frame-last.png");
    return 0;
}
