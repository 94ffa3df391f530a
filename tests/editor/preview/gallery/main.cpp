// Writes pictures of the editor's stage in its states into the folder given on the command line:
// the edited frame, an overlay selected, an overlay dragged onto the guides, a zoom line being drawn,
// stored, and followed with its position mark, files dragged over it, a refused file, performance mode,
// the view zoomed in and panned, the full-screen preview with its transport bar and without, a
// recording that can't be played on the stage and full screen, and one whose video ends early, past
// its end. Exits non-zero when a picture is
// missing.

#include "../StageFixture.h"

#include "editor/preview/PreviewModeView.h"
#include "editor/preview/PreviewViewportController.h"

#include "support/GalleryArguments.h"
#include "support/GalleryShots.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

namespace {

using namespace pal;
using namespace std::chrono_literals;
using pal::testing::StageFixture;

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = test::readGalleryArguments(argc, argv);
    if (!arguments)
        return 2;
    QApplication app(argc, argv);
    applyDarkLook(app);
    test::GalleryShots shots(arguments->folder);
    int failures = 0;
    StageFixture stage;
    const auto write = [&](const char* name) { shots.take(*stage.stage, QString::fromLatin1(name)); };
    const auto settled = [&] {
        if (!stage.waitForFrame(60s)) {
            qWarning("no frame came");
            ++failures;
        }
        QTest::qWait(50);
    };

    RecordingProject project = StageFixture::stageProject(true);
    project.canvas.background.value =
        CanvasBackground::Gradient{ColorComponents{0.16, 0.12, 0.42, 1}, ColorComponents{0.85, 0.42, 0.36, 1}};
    project.canvas.shadowEnabled = true;
    project.canvas.shadowOpacity = 0.5;
    MediaOverlay highlight;
    highlight.id = Uuid::random();
    highlight.duration = 4;
    highlight.frame = {0.08, 0.12, 0.3, 0.28};
    highlight.effect = OverlayEffect{OverlayEffect::Blur{0.7}};
    project.mediaOverlays = std::vector{highlight};
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 2;
    zoom.peak = 3;
    zoom.end = 3.9;
    zoom.scale = 2;
    zoom.trackingMode = ZoomTrackingMode::followLine;
    project.zoomEvents = std::vector{zoom};
    stage.open(project);
    settled();
    const auto seekTo = [&](double t) {
        stage.session->viewModel().seek(t);
        if (!pal::testing::waitFor([&] { return std::abs(stage.stage->lastFrame().clocks.timelineTime - t) < 1e-6; }, 60s)) {
            qWarning("the frame of %g s did not come", t);
            ++failures;
        }
    };
    seekTo(1.0);
    settled();
    write("stage-frame");

    stage.session->selection().setSelected(EditorSelection::Slot::overlay, highlight.id);
    QTest::qWait(50);
    write("stage-overlay-selected");

    // Held where the guides show: its centre near the canvas's centre.
    const QPointF from(0.23 * 640, 0.26 * 360);
    stage.press(from);
    stage.moveTo(from + QPointF(40, 30));
    stage.moveTo(QPointF(322, 178));
    settled();
    write("stage-overlay-dragged");
    stage.release(QPointF(322, 178));

    stage.session->selection().setDrawingZoomLineID(zoom.id);
    settled();
    stage.press({90, 280});
    for (int i = 1; i <= 20; ++i)
        stage.moveTo(QPointF(90 + i * 22, 280 - 90 * std::sin(i / 6.0)));
    QTest::qWait(50);
    write("stage-zoom-line-drawing");
    stage.release(QPointF(530, 190));
    stage.session->selection().setSelected(EditorSelection::Slot::zoom, zoom.id);
    settled();
    write("stage-zoom-line-stored");
    // Within the zoom: the canvas zoomed along the line, and the mark of where the zoom is on it.
    seekTo(2.6);
    settled();
    write("stage-zoom-line-position");
    seekTo(1.0);
    settled();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(
        stage.fixture.media.textFile("notes.png", "not a picture").string()))});
    QDragEnterEvent enter(stage.at({320, 180}).toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stage.stage.get(), &enter);
    QTest::qWait(50);
    write("stage-drop-targeted");
    QDropEvent drop(stage.at({320, 180}), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stage.stage.get(), &drop);
    QTest::qWait(50);
    write("stage-drop-refused");
    QApplication::clipboard()->setText(QStringLiteral("words, not a picture"));
    stage.stage->paste();
    QTest::qWait(50);
    write("stage-paste-nothing-fits");

    // A zoom on one spot, selected: its ring and handle, where a click aims it.
    stage.session->document().modify([&](RecordingProject& p) {
        std::vector<ZoomEvent> zooms = p.zoomEvents.items();
        zooms.front().trackingMode = ZoomTrackingMode::region;
        zooms.front().centerSpace = ZoomCenterSpace::canvas;
        zooms.front().centerX = 0.62;
        zooms.front().centerY = 0.4;
        p.zoomEvents = zooms;
    });
    stage.session->selection().setSelected(EditorSelection::Slot::zoom, zoom.id);
    QTest::qWait(50);
    write("stage-zoom-region");

    stage.session->selection().clearSelections();
    (void)stage.fixture.previewPerformance.setMode(PreviewPerformanceMode::performance);
    seekTo(1.2);
    settled();
    write("stage-performance-mode");

    // The view zoomed in with Ctrl and the wheel at the bubble's side, then moved with the middle button.
    (void)stage.fixture.previewPerformance.setMode(PreviewPerformanceMode::quality);
    const QPointF zoomAt = stage.at({420, 200});
    for (int line = 0; line < 8; ++line) {
        QWheelEvent wheel(zoomAt, stage.stage->mapToGlobal(zoomAt), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(stage.stage.get(), &wheel);
    }
    const auto renderedZoomed = [&] {
        if (!pal::testing::waitFor([&] { return stage.stage->shownFrame().size() == stage.stage->renderSize()
                                                 && stage.stage->renderSize().width() > 700; }, 60s)) {
            qWarning("no zoomed frame came");
            ++failures;
        }
        QTest::qWait(50);
    };
    renderedZoomed();
    write("stage-viewport-zoomed");
    QPointF pan = stage.stage->rect().center();
    QMouseEvent pressMiddle(QEvent::MouseButtonPress, pan, stage.stage->mapToGlobal(pan), Qt::MiddleButton,
                            Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stage.stage.get(), &pressMiddle);
    for (int step = 1; step <= 6; ++step) {
        pan += QPointF(-40, -25);
        QMouseEvent moveMiddle(QEvent::MouseMove, pan, stage.stage->mapToGlobal(pan), Qt::NoButton, Qt::MiddleButton,
                               Qt::NoModifier);
        QCoreApplication::sendEvent(stage.stage.get(), &moveMiddle);
    }
    QMouseEvent releaseMiddle(QEvent::MouseButtonRelease, pan, stage.stage->mapToGlobal(pan), Qt::MiddleButton,
                              Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stage.stage.get(), &releaseMiddle);
    QTest::qWait(50);
    write("stage-viewport-panned");

    // The full-screen preview, as large as a 1280 × 720 screen: the bar over the playing picture, then
    // the bar faded out once the pointer rested.
    stage.session->selection().setSelected(EditorSelection::Slot::overlay, highlight.id);
    PreviewModeView mode(stage.session->context(), [] {});
    mode.resize(1280, 720);
    mode.show();
    QTest::qWait(50);
    stage.session->viewModel().pause();
    seekTo(1.5);
    if (!pal::testing::waitFor([&] { return mode.stage().shownFrame().size() == mode.stage().renderSize()
                                             && std::abs(mode.stage().lastFrame().clocks.timelineTime - 1.5) < 1e-6; },
                               60s)) {
        qWarning("no frame came in the preview mode");
        ++failures;
    }
    QTest::qWait(50);
    // The bar's fade runs on the clock and the bar hides on a timer: each picture waits for the fade
    // to end, or a busy machine pictures the bar half faded over the video.
    const auto barOpacity = [&] { return static_cast<QGraphicsOpacityEffect*>(mode.controls().graphicsEffect())->opacity(); };
    mode.showControls();
    if (!pal::testing::waitFor([&] { return mode.areControlsVisible() && barOpacity() == 1.0; }, 60s)) {
        qWarning("the preview mode's bar didn't show");
        ++failures;
    }
    shots.take(mode, QStringLiteral("preview-mode-controls"));
    mode.hideControls();
    if (!pal::testing::waitFor([&] { return mode.controls().isHidden(); }, 60s)) {
        qWarning("the preview mode's bar didn't fade out");
        ++failures;
    }
    shots.take(mode, QStringLiteral("preview-mode-bare"));

    // A recording that can't be played: the canvas with a black card that says why, on the stage
    // and full screen, where only the way out is on.
    {
        StageFixture broken;
        broken.screenRecording = broken.fixture.media.textFile("broken-screen.mp4", "no movie in here");
        broken.open(project);
        const bool shown = pal::testing::waitFor(
            [&] { return broken.stage->framesShown() > 0 && broken.stage->lastFrame().options.screenUnavailable; }, 60s);
        if (!shown) {
            qWarning("no frame came for the unplayable recording");
            ++failures;
        }
        QTest::qWait(50);
        shots.take(*broken.stage, QStringLiteral("stage-unplayable"));
        PreviewModeView brokenMode(broken.session->context(), [] {});
        brokenMode.resize(1280, 720);
        brokenMode.show();
        pal::testing::waitFor([&] { return brokenMode.stage().framesShown() > 0; }, 60s);
        QTest::qWait(50);
        shots.take(brokenMode, QStringLiteral("preview-mode-unplayable"));
    }
    // A recording cut short (its index still states 4 s), paused past its last picture: the canvas
    // with a black card, as the export draws it there.
    {
        StageFixture cut;
        const auto whole = cut.fixture.media.make("whole.mov", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=4",
                                                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                                                                "+faststart"});
        cut.screenRecording = cut.fixture.media.cutShort(whole, "cut.mov", 0.5);
        // Unzoomed, so the whole card shows.
        RecordingProject unzoomed = project;
        unzoomed.zoomEvents = {};
        cut.open(unzoomed);
        const bool opened = cut.waitForOpening(60s);
        cut.session->viewModel().seek(3.5);
        const bool shown = opened && pal::testing::waitFor(
                                         [&] {
                                             return cut.stage->framesShown() > 0
                                                    && cut.stage->lastFrame().clocks.timelineTime == 3.5;
                                         },
                                         60s);
        if (!shown) {
            qWarning("no frame came past the end of the cut recording");
            ++failures;
        }
        QTest::qWait(50);
        shots.take(*cut.stage, QStringLiteral("stage-video-ended"));
    }
    return failures == 0 ? shots.exitCode() : 1;
}
