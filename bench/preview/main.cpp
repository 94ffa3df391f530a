// What the editor's stage costs, one line per scenario:
//  - compose: ms of one thread's CPU time per frame, gathering and composing a stage frame from a
//    1920x1080 picture, at canvases of 960x540 and 1920x1080, for a flat card, a 2x zoom with its
//    motion blur, a card tilted 30 degrees, two blur overlays, and that zoom in performance mode;
//    the ratio to the budget at 960x540 (12 ms in quality, 6 ms in performance) is printed;
//  - playback: a 1080p60 recording played on a 960x540 stage for the given seconds, once in
//    quality and once in performance mode: frames delivered to the screen per second, the screen
//    player's dropped pictures, and the GUI thread's CPU time per frame shown;
//  - latency: paused, from a write to the project to the frame that shows it on the stage (median
//    and largest of 20);
//  - derive: µs of one thread's CPU time to gather what a frame shows (clocks, zoom, crop, pose,
//    camera layers, overlays, cursor) in a large project: 500 pieces, 200 zooms, 100 overlays and
//    36,000 pointer samples, at a moving playhead (the project prepared once) and after an edit
//    (prepared again).
// Pin it: taskset -c 2 for the compose lines, taskset -c 2,3 for playback, e.g.
//   scripts/test-session taskset -c 2,3 build/bench/preview/bench_preview [playback seconds, default 20]
//   [compose|derive|playback|parity|still: only those lines] [compose: only the scenarios whose name holds this]
#include "editor/preview/StageParity.h"
#include "editor/preview/StageRenderer.h"
#include "editor/preview/StageView.h"
#include "editor/screen/EditorScreenFixture.h"
#include "platform/media/MediaTime.h"
#include "project/RecordedEventFiles.h"
#include "platform/system/PictureMemory.h"
#include "imageops/ParallelRows.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace pal;
using namespace std::chrono_literals;

double cpuMs(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The image operations may hand rows to a helper thread even when limited to one: the process's
// CPU time counts both (nothing else runs while the compose lines are measured).
double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

QImage screenPicture()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(30, 40, 60));
    gradient.setColorAt(1, QColor(200, 210, 230));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    for (int y = 0; y < 1080; y += 24)
        painter.drawText(20, y + 18, QStringLiteral("int main() { return render(frame, %1); } // a line of code").arg(y));
    return image;
}

struct Scenario {
    const char* name;
    RenderQuality quality;
    bool zoom = false;
    bool tilt = false;
    bool blurOverlays = false;
};

RecordingProject benchProject(const Scenario& scenario)
{
    RecordingProject project;
    project.source = {1920, 1080, 60};
    project.trimRange = {0, 10};
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceEnd = 10;
    if (scenario.tilt) {
        ScreenMotion3D tilt;
        tilt.startPose.tiltY = 30;
        tilt.endPose = tilt.startPose;
        piece.screenMotion3D = tilt;
    }
    project.clipSegments = std::vector{piece};
    project.media.cursorEvents = "cursor-events.json";
    project.canvas.padding = 60;
    project.canvas.cornerRadius = 24;
    project.canvas.shadowEnabled = true;
    project.canvas.shadowOpacity = 0.5;
    project.canvas.background.value =
        CanvasBackground::Gradient{ColorComponents{0.2, 0.1, 0.5, 1}, ColorComponents{0.9, 0.5, 0.3, 1}};
    if (scenario.zoom) {
        ZoomEvent zoom;
        zoom.id = Uuid::random();
        zoom.start = 0;
        zoom.peak = 5;
        zoom.end = 10;
        zoom.scale = 2;
        zoom.centerX = 0.4;
        zoom.centerY = 0.4;
        zoom.motionBlurIntensity = 1;
        zoom.holdDuration = 0;
        // The pointer-following mode, which blurs its motion.
        zoom.trackingMode = ZoomTrackingMode::threshold;
        project.zoomEvents = std::vector{zoom};
    }
    if (scenario.blurOverlays) {
        std::vector<MediaOverlay> overlays;
        for (int i = 0; i < 2; ++i) {
            MediaOverlay blur;
            blur.id = Uuid::random();
            blur.duration = 10;
            blur.frame = {0.1 + 0.45 * i, 0.2, 0.35, 0.4};
            blur.zIndex = i;
            blur.effect = OverlayEffect{OverlayEffect::Blur{1.0}};
            overlays.push_back(blur);
        }
        project.mediaOverlays = overlays;
    }
    return project;
}

void composeLines(const std::string& only)
{
    imageops::setThreadLimit(1);
    QTemporaryDir folder;
    const std::filesystem::path package = folder.path().toStdString();
    const QImage picture = screenPicture();
    // A pointer sweeping across the screen and back every two seconds, which the zoom follows.
    std::vector<CursorEvent> pointer;
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 60.0;
        const double x = 0.5 + 0.4 * std::sin(t * 3.14159);
        pointer.push_back({t, x, 0.3 + 0.4 * std::cos(t * 1.7), CursorType::arrow, CursorEventKind::move});
    }
    if (!writeCursorEventsFile(package / "cursor-events.json", pointer))
        std::printf("the pointer file couldn't be written\n");
    const Scenario scenarios[] = {
        {"flat", RenderQuality::full},
        {"zoom 2x + motion blur", RenderQuality::full, true},
        {"tilt 30 deg", RenderQuality::full, false, true},
        {"two blur overlays", RenderQuality::full, false, false, true},
        {"performance mode (zoom 2x)", RenderQuality::performance, true},
    };
    for (const QSize size : {QSize(960, 540), QSize(1920, 1080)}) {
        for (const Scenario& scenario : scenarios) {
            if (!only.empty() && std::string(scenario.name).find(only) == std::string::npos)
                continue;
            StageRenderer renderer;
            EditorRenderSnapshot snapshot;
            snapshot.project = std::make_shared<const RecordingProject>(benchProject(scenario));
            snapshot.screen.image = picture;
            std::vector<double> times;
            for (int i = 0; i < 40; ++i) {
                // Moments on the way in, where the zoom moves and blurs.
                const double t = 1.0 + i * 0.05;
                snapshot.playheadTime = t;
                snapshot.screen.timelineTime = t;
                snapshot.screen.sourceTime = MediaTime::fromSeconds(t);
                const double start = processCpuMs();
                const auto frame = renderer.render(snapshot, package, {size, scenario.quality, false});
                if (!frame)
                    std::printf("  %s: no frame\n", scenario.name);
                if (i >= 4) // the first frames make caches
                    times.push_back(processCpuMs() - start);
            }
            const double ms = median(times);
            if (scenario.zoom && size.height() == 540) {
                const auto in = renderer.inputs(snapshot, package, {size, scenario.quality, false});
                std::printf("  (at %.2f s: zoom %.2f, motion blur intensity %.2f)\n", snapshot.playheadTime,
                            in ? in->zoom.scale : 0.0, in ? in->zoomBlurSample.intensity : 0.0);
            }
            const double budget = scenario.quality == RenderQuality::full ? 12.0 : 6.0;
            if (size.height() == 540)
                std::printf("compose %4dx%-4d %-28s %7.2f ms/frame CPU (one core)  %.2fx of the %g ms budget\n",
                            size.width(), size.height(), scenario.name, ms, ms / budget, budget);
            else
                std::printf("compose %4dx%-4d %-28s %7.2f ms/frame CPU (one core)\n", size.width(), size.height(),
                            scenario.name, ms);
        }
    }
    imageops::setThreadLimit(0);
}

// A long, busy project: ten minutes in 500 pieces, a zoom every three seconds, 100 overlays and a
// pointer recorded at 60 Hz.
void deriveLines()
{
    QTemporaryDir folder;
    const std::filesystem::path package = folder.path().toStdString();
    constexpr int pieces = 500, zooms = 200, overlays = 100, samples = 36000;
    constexpr double pieceSeconds = 1.2;
    RecordingProject project;
    project.source = {1920, 1080, 60};
    project.trimRange = {0, pieces * pieceSeconds};
    project.media.cursorEvents = "cursor-events.json";
    project.media.camera = "camera.mp4";
    project.camera.enabled = true;
    std::vector<ClipSegment> clip;
    for (int i = 0; i < pieces; ++i) {
        ClipSegment piece;
        piece.id = Uuid::random();
        piece.sourceStart = i * pieceSeconds;
        piece.sourceEnd = (i + 1) * pieceSeconds;
        if (i % 7 == 0)
            piece.cropRegion = CropRegion{0.05, 0.05, 0.9, 0.9};
        clip.push_back(piece);
    }
    project.clipSegments = clip;
    std::vector<ZoomEvent> zoomEvents;
    for (int i = 0; i < zooms; ++i) {
        ZoomEvent zoom;
        zoom.id = Uuid::random();
        zoom.start = i * 3.0;
        zoom.peak = zoom.start + 1;
        zoom.end = zoom.start + 2.5;
        zoom.scale = 2;
        zoom.motionBlurIntensity = 1;
        zoom.trackingMode = i % 2 ? ZoomTrackingMode::threshold : ZoomTrackingMode::cursor;
        zoomEvents.push_back(zoom);
    }
    project.zoomEvents = zoomEvents;
    std::vector<MediaOverlay> overlayList;
    for (int i = 0; i < overlays; ++i) {
        MediaOverlay overlay;
        overlay.id = Uuid::random();
        overlay.startTime = i * 6.0;
        overlay.duration = 8;
        overlay.frame = {0.1, 0.1, 0.3, 0.3};
        overlay.zIndex = i;
        overlay.effect = i % 2 ? OverlayEffect{OverlayEffect::Blur{1.0}} : OverlayEffect{};
        overlayList.push_back(overlay);
    }
    project.mediaOverlays = overlayList;
    std::vector<CursorEvent> pointer;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 60.0;
        pointer.push_back({t, 0.5 + 0.4 * std::sin(t * 0.9), 0.5 + 0.3 * std::cos(t * 1.3), CursorType::arrow,
                           i % 90 == 0 ? CursorEventKind::leftClick : CursorEventKind::move});
    }
    if (!writeCursorEventsFile(package / "cursor-events.json", pointer))
        std::printf("the pointer file couldn't be written\n");

    StageRenderer renderer;
    EditorRenderSnapshot snapshot;
    snapshot.project = std::make_shared<const RecordingProject>(project);
    snapshot.screen.image = QImage(64, 36, QImage::Format_RGB32);
    snapshot.screen.image.fill(Qt::gray);
    PlayerFrame camera;
    camera.image = snapshot.screen.image;
    snapshot.camera = camera;
    const StageOptions options{{960, 540}, RenderQuality::full, false};
    const auto at = [&](double t) {
        snapshot.playheadTime = t;
        snapshot.screen.timelineTime = t;
        snapshot.screen.sourceTime = MediaTime::fromSeconds(t);
        snapshot.camera->timelineTime = t;
        snapshot.camera->sourceTime = MediaTime::fromSeconds(t);
    };
    at(0.5);
    (void)renderer.inputs(snapshot, package, options); // reads the pointer recording once
    std::vector<double> moving;
    for (int i = 0; i < 2000; ++i) {
        // Playing through the whole project, a sixtieth of a second at a time from spread-out places.
        at(std::fmod(i * 0.3 + (i % 60) / 60.0, pieces * pieceSeconds - 1));
        const double start = threadCpuMs();
        const auto in = renderer.inputs(snapshot, package, options);
        moving.push_back((threadCpuMs() - start) * 1e3);
        if (!in)
            std::printf("  derive: nothing at %.2f s\n", snapshot.playheadTime);
    }
    std::vector<double> edited;
    for (int i = 0; i < 40; ++i) {
        RecordingProject changed = project;
        changed.canvas.padding = 40.0 + i;
        snapshot.project = std::make_shared<const RecordingProject>(std::move(changed));
        at(100 + i);
        const double start = threadCpuMs();
        (void)renderer.inputs(snapshot, package, options);
        edited.push_back((threadCpuMs() - start) * 1e3);
    }
    std::printf("derive %d pieces, %d zooms, %d overlays, %d pointer samples: %8.1f µs per frame at a moving "
                "playhead (median of %zu; largest %.1f), %8.1f µs after an edit (median of %zu; target 1000)\n",
                pieces, zooms, overlays, samples, median(moving), moving.size(),
                *std::max_element(moving.begin(), moving.end()), median(edited), edited.size());
}

void playbackLines(double seconds)
{
    pal::testing::EditorScreenFixture fixture;
    RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(seconds);
    project.source = {1920, 1080, 60};
    project.canvas.padding = 60;
    project.canvas.cornerRadius = 24;
    project.canvas.shadowEnabled = true;
    project.canvas.shadowOpacity = 0.5;
    project.canvas.background.value =
        CanvasBackground::Gradient{ColorComponents{0.2, 0.1, 0.5, 1}, ColorComponents{0.9, 0.5, 0.3, 1}};
    const auto package = fixture.package("Bench", project, 0);
    const auto recording = fixture.media.make(
        "bench-1080p60.mp4", {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=60:d=%1").arg(seconds + 1),
                              "-c:v", "libx264", "-preset", "veryfast", "-g", "120", "-pix_fmt", "yuv420p"});
    std::filesystem::copy_file(recording, package / "screen.mp4");

    for (const auto mode : {PreviewPerformanceMode::quality, PreviewPerformanceMode::performance}) {
        (void)fixture.previewPerformance.setMode(mode);
        EditorSessionServices services{fixture.settings(), fixture.notifications, mainThreadScheduler()};
        EditorSession session(pal::testing::EditorScreenFixture::loaded(project), package, std::move(services));
        {
            StageView stage(session.context());
            stage.resize(984, 564); // a 960x540 canvas
            stage.show();
            pal::testing::waitFor([&] { return stage.framesShown() > 0; }, 60s);
            auto& model = session.viewModel();
            const auto before = model.player().statistics();
            // Pictures of the recording shown: frames that drew a picture not drawn before.
            std::uint64_t pictures = 0;
            std::uint64_t lastSerial = stage.lastFrame().screenSerial;
            QObject::connect(&stage, &StageView::frameShown, &stage, [&] {
                if (stage.lastFrame().screenSerial != lastSerial) {
                    lastSerial = stage.lastFrame().screenSerial;
                    ++pictures;
                }
            });
            const std::uint64_t shownBefore = stage.framesShown();
            const double guiBefore = threadCpuMs();
            QElapsedTimer wall;
            wall.start();
            model.play();
            pal::testing::waitFor([&] { return !model.isPlaying(); }, std::chrono::milliseconds(int(seconds * 1000 + 5000)));
            const double elapsed = wall.elapsed() / 1000.0;
            const double guiMs = threadCpuMs() - guiBefore;
            const auto after = model.player().statistics();
            const double shown = double(stage.framesShown() - shownBefore);
            std::printf("playback 1080p60 on a 960x540 stage, %-12s %6.1f recording pictures/s shown over %.1f s "
                        "(target %s; %.1f stage frames/s), %lld dropped by the player, GUI thread %.2f ms CPU per "
                        "frame shown (target 2)\n",
                        mode == PreviewPerformanceMode::quality ? "quality:" : "performance:", double(pictures) / elapsed,
                        elapsed, mode == PreviewPerformanceMode::quality ? "58" : "60, none dropped", shown / elapsed,
                        static_cast<long long>(after.framesDropped - before.framesDropped), guiMs / std::max(shown, 1.0));

            if (mode == PreviewPerformanceMode::quality) {
                // Paused: from a write to the frame that shows it, once the end of playback has settled
                // (no frame for a second).
                for (std::uint64_t seen = ~0ULL; seen != stage.framesShown();) {
                    seen = stage.framesShown();
                    QTest::qWait(1000);
                }
                std::vector<double> latencies;
                for (int i = 0; i < 20; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    session.document().modify([&](RecordingProject& p) { p.canvas.padding = 40.0 + i; });
                    const auto revision = session.viewModel().renderState()->snapshot().projectRevision;
                    pal::testing::waitFor([&] { return stage.lastFrame().projectRevision >= revision; }, 10s);
                    latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
                }
                std::printf("latency paused, project write -> frame on the stage: median %.1f ms, largest %.1f ms "
                            "(target 50)\n",
                            median(latencies), *std::max_element(latencies.begin(), latencies.end()));
            }
        }
        session.tearDown();
    }
}

void parityLines()
{
    pal::testing::EditorScreenFixture fixture;
    std::string failure;
    const auto figures = pal::testing::StageParity::measure(fixture, {1920, 1080}, failure);
    if (!failure.empty())
        std::printf("parity: %s\n", failure.c_str());
    for (const auto& measured : figures.moments)
        std::printf("  %-40s at %.3f s: SSIM %.4f, cursor offset %.2f px\n", measured.moment.name, measured.moment.t,
                    measured.similarity, measured.cursorOffset.value_or(0));
    std::printf("parity: worst SSIM %.4f, worst cursor offset %.2f px over %zu times\n", figures.worstSimilarity(),
                figures.worstCursorOffset(), figures.moments.size());
}

void stillStretchLines()
{
    pal::testing::StageFixture fixture;
    fixture.screenRecording = fixture.stillStretchRecording();
    fixture.cursorEvents = pal::testing::StageFixture::sweepingPointer(4);
    RecordingProject project = pal::testing::StageFixture::stageProject();
    project.media.cursorEvents = "cursor-events.json";
    fixture.open(project);
    fixture.stage->resize(984, 564); // a 960x540 canvas
    if (!fixture.waitForOpening()) {
        std::printf("still stretch: the recording didn't open\n");
        return;
    }
    auto& model = fixture.session->viewModel();
    // The still stretch runs from 1.0 s to 3.5 s: 2 s of it from 1.2 s.
    constexpr double from = 1.2;
    constexpr double until = 3.2;
    model.seek(from);
    pal::testing::waitFor([&] { return std::abs(fixture.stage->lastFrame().clocks.timelineTime - from) < 1e-9; }, 60s);
    std::vector<double> shownAt;
    QElapsedTimer wall;
    QObject::connect(fixture.stage.get(), &StageView::frameShown, fixture.stage.get(), [&] {
        const double t = fixture.stage->lastFrame().clocks.timelineTime;
        if (t > from && t <= until)
            shownAt.push_back(double(wall.nsecsElapsed()) / 1e9);
    });
    wall.start();
    model.play();
    pal::testing::waitFor([&] { return model.currentTime() > until; }, 60s);
    model.pause();
    const double span = shownAt.size() > 1 ? shownAt.back() - shownAt.front() : 0;
    std::printf("still stretch: %.1f pictures/s (%zu stage frames over %.2f s of a 2-s still stretch played at 1x; "
                "goal 55)\n",
                span > 0 ? double(shownAt.size() - 1) / span : 0.0, shownAt.size(), span);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does.
    keepPictureMemoryMapped();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool only = argc > 2;
    const std::string part = only ? argv[2] : "";
    if (!only || part == "compose")
        composeLines(argc > 3 ? argv[3] : "");
    if (!only || part == "derive")
        deriveLines();
    if (!only || part == "playback")
        playbackLines(seconds);
    if (!only || part == "parity")
        parityLines();
    if (!only || part == "still")
        stillStretchLines();
    return 0;
}
