// Writes pictures of the editor's stage in its states into the folder given on the command line:
// the edited frame, an overlay selected, an overlay dragged onto the guides, a zoom line being drawn,
// files dragged over it, a refused file, and performance mode. Exits non-zero when a picture is
// missing.

#include "../StageFixture.h"

#include "support/GalleryArguments.h"
#include "support/GalleryShots.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QTest>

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
    return failures == 0 ? shots.exitCode() : 1;
}
