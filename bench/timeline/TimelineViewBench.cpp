// Timing of the timeline panel as it draws and edits, on the real lanes, panel and document:
//  1. drawing the Clip lane of an hour-long recording (its blocks, waveform and clicks) over a strip
//     1,600 points wide, at zoom 1 and at the greatest zoom, with the waveform the program makes (400
//     peaks a file) and with a dense one (100 peaks a second): every block drawn in place (no kept
//     pictures), the first drawing (pictures made), after a change (the waveform's bars worked out
//     again, unchanged blocks placed from their pictures) and again (the bars kept per run and width);
//  2. one step of a Clip piece's drag in the panel with 500 pieces, 100 zooms, 50 overlays and 4
//     audio tracks: the pointer moves, the piece moves, the project is written, the rows lay out
//     again and the lanes are drawn;
//  3. the lanes drawn during 10 s of playback at 30 ticks a second without scrolling.
// Times are medians of repeated runs, with the time on the processor beside them (the machine is
// shared; the processor time is what the work costs). Run pinned to one core for the one-core
// figures: taskset -c 3 build/bench/timeline/bench_timeline

#include "appstate/AppSettingsStore.h"
#include "appstate/PreviewPerformanceSettings.h"
#include "appstate/ShortcutSettings.h"
#include "editor/screen/EditorSession.h"
#include "editor/timeline/LaneSprites.h"
#include "editor/timeline/PieceLaneLayers.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TimelinePanel.h"
#include "export/ExportSettingsStore.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"
#include "project/ProjectStore.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

using namespace pal;
using namespace pal::timeline;
using Clock = std::chrono::steady_clock;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Figure {
    double wallMs = 0;
    double cpuMs = 0;
    double fastestMs = 0;
};

// `prepare` runs before each repeat, untimed.
template <class F, class P = void (*)()>
Figure measure(int repeats, F&& work, P prepare = [] {})
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        const double c0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        work(i);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cpu.push_back((threadCpuSeconds() - c0) * 1000);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2], wall.front()};
}

void print(const char* what, const Figure& f)
{
    std::printf("%-62s median %7.3f ms  processor %7.3f ms  fastest %7.3f ms\n", what, f.wallMs, f.cpuMs, f.fastestMs);
}

// Edits wait for a clock that never runs here: no autosave, no checkpoint.
class StillScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds, std::function<void()>) override
    {
        return std::make_unique<ScheduledTask>();
    }
};

ClipSegment piece(double sourceStart, double sourceEnd, double timelineStart, double speed = 1)
{
    ClipSegment p;
    p.id = Uuid::random();
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    p.speed = speed;
    return p;
}

// --- 1. The Clip lane of an hour -------------------------------------------------------------------

void clipLanePaint()
{
    constexpr double hour = 3600;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    RecordingProject project;
    project.id = Uuid::random();
    project.media.screen = "screen.mov";
    project.trimRange = {0, hour};
    // Sixty pieces of a minute with short gaps.
    std::vector<ClipSegment> pieces;
    double at = 0;
    for (int i = 0; i < 60; ++i) {
        pieces.push_back(piece(i * 60.0, i * 60.0 + 58, at, unit(rng) < 0.2 ? 1.5 : 1.0));
        at += 58 / pieces.back().speed + (unit(rng) < 0.3 ? 1.0 : 0.0);
    }
    project.clipSegments = pieces;
    QTemporaryDir dir;
    StillScheduler scheduler;
    ProjectDocument document(project, dir.path().toStdString(), scheduler);
    TimelineMapper mapper;
    ClipLaneRow row;
    row.mapper = [&](const RecordingProject& p) -> const TimelineMapper& {
        mapper = TimelineMapper(p.clipSegments, p.trimRange.start, p.trimRange.end);
        return mapper;
    };
    row.showsWaveform = true;
    ClipLaneLayer lane(document, row, {}, QColor(98, 55, 247), 50);

    std::vector<double> clicks;
    for (int i = 0; i < 3000; ++i)
        clicks.push_back(unit(rng) * hour);
    std::sort(clicks.begin(), clicks.end());
    constexpr double stripWidth = 1600;
    const double duration = TimelineMapper(pieces, 0, hour).timelineDuration();

    for (const int peaksPerFile : {400, int(hour * 100)}) {
        auto media = std::make_shared<LaneMedia>();
        media->recordingDuration = hour;
        auto peaks = std::make_shared<std::vector<float>>();
        for (int i = 0; i < peaksPerFile; ++i)
            peaks->push_back(float(0.2 + 0.8 * unit(rng)));
        media->waveformPeaks = peaks;
        media->clickTimestamps = std::make_shared<const std::vector<double>>(clicks);
        lane.setMedia(media);
        for (const double ratio : {1.0, 2.0}) {
            QImage picture(QSize(int(stripWidth * ratio), int(50 * ratio)), QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            for (const bool greatest : {false, true}) {
                const double zoom = greatest ? TimelineViewport::maxZoom(stripWidth, duration) : 1.0;
                const TimelineGeometry geometry{duration, stripWidth * zoom, 0};
                // At the greatest zoom, a stretch in the middle of the hour.
                const double scrollX = greatest ? geometry.xForTime(1800) : 0;
                lane.setFrame({geometry, {}, false});
                const auto draw = [&](bool afterAChange) {
                    if (afterAChange)
                        lane.refresh();
                    picture.fill(Qt::transparent);
                    QPainter painter(&picture);
                    painter.translate(-scrollX, 0);
                    lane.render(painter, scrollX, scrollX + stripWidth);
                };
                char what[128];
                const auto name = [&](const char* how) {
                    std::snprintf(what, sizeof what, "Clip lane, 1 h, %6d peaks, zoom %-5s %.0fx, %s", peaksPerFile,
                                  greatest ? "max" : "1", ratio, how);
                    return what;
                };
                // Every block drawn in place, as before blocks were kept as pictures.
                setLaneSpritesEnabled(false);
                print(name("in place"), measure(41, [&](int) { draw(true); }));
                setLaneSpritesEnabled(true);
                // Nothing seen yet: after a zoom, or the first time the lane shows.
                print(name("first drawing"), measure(41, [&](int) {
                          forgetLaneSprites();
                          draw(true);
                      }));
                // Seen once: the pictures are made.
                print(name("second drawing"), measure(41, [&](int) { draw(true); }, [&] {
                          forgetLaneSprites();
                          draw(true);
                      }));
                print(name("after a change"), measure(41, [&](int) { draw(true); }));
                print(name("drawn again"), measure(41, [&](int) { draw(false); }));
            }
        }
    }
}

// --- 2. and 3. The panel -----------------------------------------------------------------------------

RecordingProject longEdit()
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0, 1);
    constexpr double recording = 3000;
    RecordingProject p;
    p.id = Uuid::random();
    p.media.screen = "screen.mov";
    p.source = {1920, 1080, 60};
    p.trimRange = {0, recording};
    p.camera.isDetached = false;
    std::vector<ClipSegment> pieces;
    const double slot = recording / 500;
    double timeline = 0;
    for (int i = 0; i < 500; ++i) {
        ClipSegment s = piece(i * slot + unit(rng) * slot * 0.2, (i + 1) * slot - unit(rng) * slot * 0.2, 0,
                              unit(rng) < 0.1 ? 2.0 : 1.0);
        if (unit(rng) < 0.1 || i == 251)
            timeline += i == 251 ? 20 : unit(rng) * 2; // room to drag piece 250 into
        s.timelineStart = timeline;
        timeline += (s.sourceEnd - s.sourceStart) / s.speed;
        pieces.push_back(s);
    }
    p.clipSegments = pieces;
    std::vector<ZoomEvent> zooms;
    for (int i = 0; i < 100; ++i) {
        ZoomEvent z;
        z.id = Uuid::random();
        z.start = i * 30.0 + 1;
        z.peak = z.start + 1.5;
        z.end = z.start + 4;
        z.scale = 2;
        z.holdDuration = 1;
        zooms.push_back(z);
    }
    p.zoomEvents = zooms;
    std::vector<MediaOverlay> overlays;
    for (int i = 0; i < 50; ++i) {
        MediaOverlay o;
        o.id = Uuid::random();
        o.mediaPath = "media/logo.png";
        o.startTime = i * 40.0;
        o.duration = 3;
        o.zIndex = i + 1;
        overlays.push_back(o);
    }
    p.mediaOverlays = overlays;
    const auto track = [](AudioTrackKind kind, AudioTimeBase base, bool detached, int clips, double every) {
        AudioTrack t;
        t.id = Uuid::random();
        t.kind = kind;
        t.timeBase = base;
        t.isDetached = detached;
        t.mediaPath = "audio/" + t.id.toString() + ".m4a";
        std::vector<AudioClip> list;
        for (int i = 0; i < clips; ++i) {
            AudioClip c;
            c.id = Uuid::random();
            c.timelineStart = i * every;
            c.timelineEnd = i * every + every * 0.7;
            list.push_back(c);
        }
        t.clips = list;
        return t;
    };
    p.audioTracks = {track(AudioTrackKind::microphone, AudioTimeBase::sourceLocked, false, 0, 0),
                     track(AudioTrackKind::system, AudioTimeBase::sourceLocked, false, 0, 0),
                     track(AudioTrackKind::imported, AudioTimeBase::sourceLocked, true, 40, 70),
                     track(AudioTrackKind::library, AudioTimeBase::outputLocked, true, 20, 120)};
    return p;
}

void send(QWidget& widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void panel()
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    SettingsStore settings(folder / "settings.json");
    AppSettingsStore app(settings, folder / "Recordings");
    ShortcutSettingsStore shortcuts(settings);
    PreviewPerformanceSettingsStore preview(settings);
    ExportSettingsStore exportSettings(settings);
    NotificationCenter notifications;
    StillScheduler scheduler;
    RecordingProject project = longEdit();
    const auto package = folder / "Long.pallastrome";
    std::filesystem::create_directories(package);
    (void)ProjectStore::save(project, package);
    LoadedEditorProject loaded;
    loaded.project = project;
    // No recording file: the editor shows its load error, and everything else as always.
    EditorSession session(std::move(loaded), package,
                          {{app, shortcuts, preview, exportSettings}, notifications, scheduler, nullptr, {}, nullptr});
    session.screenState().setMaximumPanelHeight(900);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* timeline = new TimelinePanel(session.context(), {}, &window);
    column->addWidget(timeline);
    window.resize(1740, 720);
    window.show();
    timeline->resizePanel(-500);
    QApplication::processEvents();
    TimelineLanesView& lanes = timeline->lanes();
    timeline->zoom().setZoomLevel(8);
    QApplication::processEvents();
    std::printf("panel: %zu rows, strip %d points wide, %zu snapping targets\n", timeline->rows().size(), lanes.width(),
                timeline->snapTargets().targets()->size());

    // 2. Press on piece 250 and drag it to and fro in the free stretch after it.
    const TimelineMapper& mapper = session.viewModel().screenMapper();
    const TimelineMapper::Run run = mapper.contentRuns()[250];
    const double mid = (run.timelineStart + run.timelineEnd) / 2;
    timeline->stripScrollBar().setValue(int(timeline->geometry().xForTime(mid) - 400));
    QApplication::processEvents();
    const double pps = timeline->geometry().pointsPerSecond();
    const QPointF press(timeline->geometry().xForTime(mid) - lanes.scrollX(), lanes.laneTop(0) + 25);
    const Uuid moved = *run.segmentID;
    const auto dragSteps = [&](const char* what) {
        send(lanes, QEvent::MouseButtonPress, press);
        const int rendersBefore = lanes.laneRenderCount();
        std::vector<double> layoutCpu, drawCpu;
        const Figure step = measure(301, [&](int i) {
            const double along = 2 + (i % 7) * 2;
            const double c0 = threadCpuSeconds();
            send(lanes, QEvent::MouseMove, press + QPointF(along * pps, 0));
            const double c1 = threadCpuSeconds();
            lanes.repaint();
            layoutCpu.push_back((c1 - c0) * 1000);
            drawCpu.push_back((threadCpuSeconds() - c1) * 1000);
        });
        std::sort(layoutCpu.begin(), layoutCpu.end());
        std::sort(drawCpu.begin(), drawCpu.end());
        send(lanes, QEvent::MouseButtonRelease, press);
        const auto& pieces = session.document().project().clipSegments;
        const auto found =
            std::find_if(pieces.begin(), pieces.end(), [&](const ClipSegment& s) { return s.id == moved; });
        print(what, step);
        std::printf("  of which on the processor: move, write and lay out %.3f ms, draw %.3f ms (medians)\n",
                    layoutCpu[layoutCpu.size() / 2], drawCpu[drawCpu.size() / 2]);
        std::printf("  rows drawn during the drag: %d (per step %.1f); the piece ended at %.2f s (from %.2f s)\n",
                    lanes.laneRenderCount() - rendersBefore, double(lanes.laneRenderCount() - rendersBefore) / 301,
                    found != pieces.end() ? *found->timelineStart : -1.0, run.timelineStart);
        session.document().undo();
        QApplication::processEvents();
    };
    setLaneSpritesEnabled(false);
    dragSteps("drag step, every block drawn in place");
    setLaneSpritesEnabled(true);
    dragSteps("drag step: move, write, lay out, draw the lanes (500 pieces)");

    // 3. Ten seconds of playback at 30 ticks a second, the strip still.
    timeline->zoom().setZoomLevel(1);
    QApplication::processEvents();
    lanes.repaint();
    const int renders = lanes.laneRenderCount();
    const int paints = lanes.paintCount();
    EditorPlaybackClock& clock = session.viewModel().playbackClock();
    const Figure tick = measure(300, [&](int i) {
        clock.setCurrentTime(100 + i / 30.0);
        QApplication::processEvents();
        lanes.repaint(lanes.rect().intersected(QRect(int(lanes.playheadX()) - 40, 0, 80, lanes.height())));
    });
    print("playback tick: the beam and the time move", tick);
    std::printf("  10 s of playback: %d lane drawings, %d paints of the lanes view (each a copy of the drawn rows)\n",
                lanes.laneRenderCount() - renders, lanes.paintCount() - paints);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyDarkLook(application);
    // "lane" or "panel" runs only that part (for a profiler).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QStringLiteral("lane"))
        clipLanePaint();
    if (only.isEmpty() || only == QStringLiteral("panel"))
        panel();
    return 0;
}
