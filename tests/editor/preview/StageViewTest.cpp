// The stage in an open project: the frame it shows, and what the pointer and dropped files do on it.

#include "StageFixture.h"

#include "features/zoomcursor/zoom/ZoomLinePath.h"
#include "project/ProjectDocument.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pal {
namespace {

using testing::StageFixture;
using testing::waitFor;

constexpr QSizeF canvas{640, 360};

MediaOverlay highlightOverlay(NormalizedRect frame, std::int64_t zIndex = 0)
{
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.startTime = 0;
    overlay.duration = 4;
    overlay.frame = frame;
    overlay.zIndex = zIndex;
    overlay.effect = OverlayEffect{};
    return overlay;
}

const MediaOverlay& overlayOf(EditorSession& session, const Uuid& id)
{
    for (const MediaOverlay& overlay : session.document().project().mediaOverlays.items())
        if (overlay.id == id)
            return overlay;
    throw std::runtime_error("no such overlay");
}

QPointF centreOf(const NormalizedRect& frame)
{
    return {(frame.x + frame.width / 2) * canvas.width(), (frame.y + frame.height / 2) * canvas.height()};
}

class StageViewTest : public ::testing::Test {
protected:
    StageFixture stage;
};

TEST_F(StageViewTest, ShowsTheEditedFrameAndRendersAgainOnlyWhenSomethingChanged)
{
    RecordingProject project = StageFixture::stageProject();
    project.canvas.background.value = CanvasBackground::Solid{ColorComponents{0.9, 0.1, 0.1, 1}};
    stage.open(project);
    ASSERT_EQ(stage.stage->canvasSize(), canvas);
    ASSERT_TRUE(stage.waitForFrame());
    EXPECT_EQ(stage.stage->shownFrame().size(), stage.stage->renderSize());
    EXPECT_NEAR(QColor(stage.stage->shownFrame().pixel(3, 3)).red(), 230, 1);

    // Paused and idle (once the opening seek's picture is in): asking again makes nothing.
    ASSERT_TRUE(waitFor([&] { return stage.stage->lastFrame().clocks.screenSourceTime.has_value(); }));
    const auto& worker = stage.stage->worker();
    const auto unchanged = worker.requestsUnchanged();
    stage.stage->requestFrame();
    ASSERT_TRUE(waitFor([&] { return worker.requestsUnchanged() > unchanged; }));
    const auto rendered = worker.framesRendered();
    for (int i = 0; i < 5; ++i) {
        const auto before = worker.requestsUnchanged();
        stage.stage->requestFrame();
        ASSERT_TRUE(waitFor([&] { return worker.requestsUnchanged() > before; }));
    }
    EXPECT_EQ(worker.framesRendered(), rendered);

    // An edit is drawn with the new look.
    stage.session->document().modify([](RecordingProject& p) {
        p.canvas.background.value = CanvasBackground::Solid{ColorComponents{0.1, 0.1, 0.9, 1}};
    });
    ASSERT_TRUE(stage.waitForFrame());
    EXPECT_NEAR(QColor(stage.stage->shownFrame().pixel(3, 3)).blue(), 230, 1);
    EXPECT_GT(worker.framesRendered(), rendered);
}

TEST_F(StageViewTest, AClickOnTheEmptyCanvasClearsTheSelectionAndShowsTheCanvasTab)
{
    const MediaOverlay overlay = highlightOverlay({0.6, 0.6, 0.2, 0.2});
    RecordingProject project = StageFixture::stageProject();
    project.mediaOverlays = std::vector{overlay};
    stage.open(project);
    EditorSelection& selection = stage.session->selection();
    selection.setSelected(EditorSelection::Slot::zoom, Uuid::random());
    selection.setSelected(EditorSelection::Slot::clipPiece, Uuid::random());
    selection.setInspectorTab(InspectorTab::zoom);

    // A click on the overlay selects it; one beside it, in the padding, selects nothing.
    stage.press(centreOf(overlay.frame));
    stage.release(centreOf(overlay.frame));
    EXPECT_EQ(selection.selectedOverlayID(), overlay.id);
    EXPECT_EQ(selection.inspectorTab(), InspectorTab::overlays);

    stage.press({8, 8});
    stage.release({8, 8});
    for (const auto slot : EditorSelection::allSlots)
        EXPECT_FALSE(selection.selected(slot).has_value());
    EXPECT_EQ(selection.inspectorTab(), InspectorTab::canvas);
}

TEST_F(StageViewTest, DraggingAnOverlayShowsGuidesWritesEveryStepAndIsOneUndoStep)
{
    const MediaOverlay overlay = highlightOverlay({0.1, 0.1, 0.25, 0.2});
    RecordingProject project = StageFixture::stageProject();
    project.mediaOverlays = std::vector{overlay};
    stage.open(project);
    ProjectDocument& document = stage.session->document();
    int writes = 0;
    QObject::connect(&document, &ProjectDocument::projectChanged, [&] { ++writes; });

    // Its centre brought to 3 points beside the canvas's centre, where it snaps.
    const QPointF from = centreOf(overlay.frame);
    const QPointF to(canvas.width() / 2 + 3, canvas.height() / 2 - 2);
    stage.press(from);
    for (int i = 1; i <= 6; ++i)
        stage.moveTo(from + (to - from) * (i / 6.0));
    EXPECT_EQ(writes, 6);
    EXPECT_FALSE(stage.stage->guides().empty());
    const NormalizedRect moved = overlayOf(*stage.session, overlay.id).frame;
    EXPECT_DOUBLE_EQ(moved.x + moved.width / 2, 0.5);
    EXPECT_DOUBLE_EQ(moved.y + moved.height / 2, 0.5);
    // A move never changes the stored size.
    EXPECT_EQ(moved.width, overlay.frame.width);
    EXPECT_EQ(moved.height, overlay.frame.height);
    stage.release(to);
    EXPECT_TRUE(stage.stage->guides().empty());

    ASSERT_TRUE(document.canUndo());
    document.undo();
    EXPECT_EQ(overlayOf(*stage.session, overlay.id).frame, overlay.frame);
    EXPECT_FALSE(document.canUndo());
}

TEST_F(StageViewTest, TheResizeHandleChangesOnlyTheSizeWithinTheCanvasAndTheMinimum)
{
    const MediaOverlay overlay = highlightOverlay({0.5, 0.5, 0.25, 0.25});
    RecordingProject project = StageFixture::stageProject();
    project.mediaOverlays = std::vector{overlay};
    stage.open(project);
    stage.session->selection().setSelected(EditorSelection::Slot::overlay, overlay.id);
    const QPointF corner((overlay.frame.x + overlay.frame.width) * canvas.width(),
                         (overlay.frame.y + overlay.frame.height) * canvas.height());

    struct Case {
        const char* name;
        QPointF by;
        NormalizedRect expected;
    };
    const Case cases[] = {
        {"grown past the canvas edge", {1000, 1000}, {0.5, 0.5, 0.5, 0.5}},
        {"shrunk below the minimum", {-1000, -1000}, {0.5, 0.5, 0.05, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage.session->document().modify([&](RecordingProject& p) { p.mediaOverlays = std::vector{overlay}; });
        stage.drag(corner, corner + c.by, 4);
        const NormalizedRect frame = overlayOf(*stage.session, overlay.id).frame;
        EXPECT_EQ(frame.x, c.expected.x);
        EXPECT_EQ(frame.y, c.expected.y);
        EXPECT_NEAR(frame.width, c.expected.width, 1e-9);
        EXPECT_NEAR(frame.height, c.expected.height, 1e-9);
    }
}

TEST_F(StageViewTest, DraggingTheBubbleGivesAPieceWithoutAStyleACopyOfItsLookAtTheNewPlace)
{
    stage.open(StageFixture::stageProject(true));
    ASSERT_TRUE(stage.session->viewModel().cameraSourceURL().has_value());
    const CameraSettings camera = stage.session->document().project().camera;
    const QPointF centre(camera.centerX * canvas.width(), camera.centerY * canvas.height());

    stage.drag(centre, centre + QPointF(-160, -90));

    const RecordingProject& project = stage.session->document().project();
    ASSERT_EQ(project.cameraSegments.items().size(), 1u);
    const ClipSegment& piece = project.cameraSegments.items().front();
    ASSERT_TRUE(piece.cameraStyle.has_value());
    EXPECT_NEAR(piece.cameraStyle->centerX, camera.centerX - 0.25, 1e-9);
    // 5.2 points from the canvas's middle line, the bubble snapped onto it.
    EXPECT_EQ(piece.cameraStyle->centerY, 0.5);
    EXPECT_EQ(piece.cameraStyle->shape, camera.shape);
    EXPECT_EQ(piece.cameraStyle->sizeFraction, camera.sizeFraction);
    EXPECT_EQ(piece.cameraStyle->cornerRadius, camera.cornerRadius);
    EXPECT_FALSE(piece.cameraStyle->isFullScreen);
    EXPECT_FALSE(piece.cameraStyleIsAutomatic.has_value());
    // The project-wide look stays as it was.
    EXPECT_EQ(project.camera, camera);
}

TEST_F(StageViewTest, AZoomLineDrawnEitherWayIsStoredAlongTheStrokeInCanvasSpace)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0.5;
    zoom.peak = 1.5;
    zoom.end = 2.5;
    zoom.scale = 2;
    zoom.trackingMode = ZoomTrackingMode::followLine;
    RecordingProject project = StageFixture::stageProject();
    project.zoomEvents = std::vector{zoom};
    stage.open(project);
    EditorSelection& selection = stage.session->selection();
    ProjectDocument& document = stage.session->document();

    const QPointF left(64, 90), right(576, 270);
    std::vector<std::vector<ZoomLinePoint>> lines;
    for (const auto& [from, to] : {std::pair{left, right}, std::pair{right, left}}) {
        selection.setDrawingZoomLineID(zoom.id);
        stage.drag(from, to, 16);
        EXPECT_FALSE(selection.drawingZoomLineID().has_value());
        const ZoomEvent& stored = document.project().zoomEvents.items().front();
        ASSERT_TRUE(stored.linePoints.has_value());
        EXPECT_EQ(stored.centerSpace, ZoomCenterSpace::canvas);
        EXPECT_EQ(stored.centerX, stored.linePoints->front().x);
        EXPECT_EQ(stored.centerY, stored.linePoints->front().y);
        lines.push_back(*stored.linePoints);
    }
    // The same straight path, walked the other way: first and last points swap.
    ASSERT_GE(lines[0].size(), 2u);
    EXPECT_NEAR(lines[0].front().x, 0.1, 1e-9);
    EXPECT_NEAR(lines[0].front().y, 0.25, 1e-9);
    EXPECT_NEAR(lines[0].back().x, 0.9, 1e-9);
    EXPECT_NEAR(lines[0].back().y, 0.75, 1e-9);
    EXPECT_NEAR(lines[1].front().x, lines[0].back().x, 1e-9);
    EXPECT_NEAR(lines[1].front().y, lines[0].back().y, 1e-9);
    EXPECT_NEAR(lines[1].back().x, lines[0].front().x, 1e-9);
    EXPECT_NEAR(lines[1].back().y, lines[0].front().y, 1e-9);
    EXPECT_EQ(lines[0].back().progress, 1);
    EXPECT_EQ(lines[1].back().progress, 1);

    // Each stored line was one undo step.
    document.undo();
    EXPECT_EQ(document.project().zoomEvents.items().front().linePoints, lines[0]);
}

TEST_F(StageViewTest, AClickWhileDrawingStoresNothingAndEscStopsDrawing)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0;
    zoom.end = 2;
    zoom.scale = 2;
    RecordingProject project = StageFixture::stageProject();
    project.zoomEvents = std::vector{zoom};
    stage.open(project);
    EditorSelection& selection = stage.session->selection();
    selection.setDrawingZoomLineID(zoom.id);

    stage.press({100, 100});
    stage.release({100, 100});
    EXPECT_EQ(selection.drawingZoomLineID(), zoom.id);
    EXPECT_FALSE(stage.session->document().project().zoomEvents.items().front().linePoints.has_value());

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(stage.stage.get(), &esc);
    EXPECT_FALSE(selection.drawingZoomLineID().has_value());
    EXPECT_EQ(stage.session->document().project().zoomEvents.items().front(), zoom);
}

TEST_F(StageViewTest, ASelectedZoomOnOneSpotIsAimedAnywhereOnTheCanvasInOneUndoStep)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0;
    zoom.peak = 1;
    zoom.end = 2;
    zoom.scale = 2;
    zoom.centerX = 0.2;
    zoom.centerY = 0.8;
    const MediaOverlay overlay = highlightOverlay({0.4, 0.4, 0.2, 0.2});
    RecordingProject project = StageFixture::stageProject();
    project.zoomEvents = std::vector{zoom};
    project.mediaOverlays = std::vector{overlay};
    stage.open(project);
    stage.session->selection().setSelected(EditorSelection::Slot::zoom, zoom.id);
    ProjectDocument& document = stage.session->document();

    struct Case {
        const char* name;
        QPointF from;
        QPointF to;
        double centerX;
        double centerY;
    };
    const Case cases[] = {
        // Over the overlay: the zoom's editor lies above it and takes the click.
        {"a click in the middle", {320, 180}, {320, 180}, 0.5, 0.5},
        {"a drag past the edges", {320, 180}, {800, -100}, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage.drag(c.from, c.to, 5);
        const ZoomEvent& aimed = document.project().zoomEvents.items().front();
        EXPECT_EQ(aimed.centerX, c.centerX);
        EXPECT_EQ(aimed.centerY, c.centerY);
        EXPECT_EQ(aimed.centerSpace, ZoomCenterSpace::canvas);
    }
    EXPECT_FALSE(stage.session->selection().selectedOverlayID().has_value());
    EXPECT_EQ(overlayOf(*stage.session, overlay.id).frame, overlay.frame);
    // Each drag one step: two undos bring the first centre back.
    document.undo();
    document.undo();
    EXPECT_EQ(document.project().zoomEvents.items().front(), zoom);
    EXPECT_FALSE(document.canUndo());
}

TEST_F(StageViewTest, ShiftDrawsStraightPiecesOfTheZoomLineAlongTheAxisFirstMovedOn)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0;
    zoom.end = 2;
    zoom.scale = 2;
    RecordingProject project = StageFixture::stageProject();
    project.zoomEvents = std::vector{zoom};
    stage.open(project);
    EditorSelection& selection = stage.session->selection();
    selection.setDrawingZoomLineID(zoom.id);

    // Three points sideways choose nothing yet; then mostly sideways: a horizontal piece whose end
    // follows the pointer. Shift let go: free hand from the piece's end, down to (400, 300).
    stage.press({100, 90}, Qt::ShiftModifier);
    stage.moveTo({103, 90}, Qt::ShiftModifier);
    EXPECT_EQ(stage.stage->zoomLineDraft().size(), 1u);
    stage.moveTo({250, 120}, Qt::ShiftModifier);
    stage.moveTo({400, 150}, Qt::ShiftModifier);
    ASSERT_EQ(stage.stage->zoomLineDraft().size(), 2u);
    EXPECT_EQ(stage.stage->zoomLineDraft().back(), QPointF(400, 90));
    stage.moveTo({400, 200});
    stage.moveTo({400, 300});
    stage.release({400, 300});

    const auto& line = stage.session->document().project().zoomEvents.items().front().linePoints;
    ASSERT_TRUE(line.has_value());
    // The corner between the two pieces stays sharp: the stored line passes through (400, 90).
    const bool throughCorner = std::ranges::any_of(*line, [](const ZoomLinePoint& p) {
        return std::abs(p.x - 400.0 / 640) < 1e-9 && std::abs(p.y - 90.0 / 360) < 1e-9;
    });
    EXPECT_TRUE(throughCorner);
    for (const ZoomLinePoint& p : *line)
        EXPECT_TRUE(std::abs(p.y - 0.25) < 1e-9 || std::abs(p.x - 400.0 / 640) < 1e-9) << p.x << "," << p.y;
}

class StageDropTest : public StageViewTest {
protected:
    void drop(const std::filesystem::path& file)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        const QPointF at = stage.at({320, 180});
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(stage.stage.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(stage.stage.get(), &dropped);
    }
};

TEST_F(StageDropTest, ADroppedPictureBecomesAThreeSecondOverlayOnTop)
{
    RecordingProject project = StageFixture::stageProject();
    project.mediaOverlays = std::vector{highlightOverlay({0.1, 0.1, 0.2, 0.2}, 4)};
    stage.open(project);
    const auto picture = stage.fixture.folder() / "logo.png";
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));

    drop(picture);

    const auto& overlays = stage.session->document().project().mediaOverlays.items();
    ASSERT_EQ(overlays.size(), 2u);
    const MediaOverlay& added = overlays.back();
    EXPECT_EQ(added.duration, 3.0);
    EXPECT_EQ(added.startTime, 0.0);
    EXPECT_EQ(added.zIndex, 5);
    EXPECT_EQ(added.mediaPath, "media/logo.png");
    EXPECT_TRUE(std::filesystem::exists(stage.package / "media" / "logo.png"));
    // A third of the canvas wide, as high as the picture's shape makes it, in the middle.
    EXPECT_NEAR(added.frame.width, 1.0 / 3, 1e-12);
    EXPECT_NEAR(added.frame.height * canvas.height(), added.frame.width * canvas.width() / 2, 1e-9);
    EXPECT_EQ(stage.session->selection().selectedOverlayID(), added.id);
    EXPECT_TRUE(stage.stage->mediaError().isEmpty());

    // It is drawn: yellow in the middle of the next frame.
    ASSERT_TRUE(stage.waitForFrame());
    const QImage& frame = stage.stage->shownFrame();
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(middle.red(), 240);
    EXPECT_GT(middle.green(), 240);
    EXPECT_LT(middle.blue(), 20);
}

TEST_F(StageDropTest, AFileThatIsNoPictureAddsNothingAndSaysWhy)
{
    RecordingProject project = StageFixture::stageProject();
    stage.open(project);
    const auto notPicture = stage.fixture.media.textFile("notes.png", "just some words");

    drop(notPicture);

    EXPECT_TRUE(stage.session->document().project().mediaOverlays.items().empty());
    EXPECT_FALSE(stage.session->document().canUndo());
    EXPECT_FALSE(std::filesystem::exists(stage.package / "media" / "notes.png"));
    EXPECT_TRUE(stage.stage->mediaError().contains("notes.png")) << stage.stage->mediaError().toStdString();
    EXPECT_TRUE(stage.stage->mediaError().contains("couldn't be added")) << stage.stage->mediaError().toStdString();
}

TEST_F(StageDropTest, APastedPictureIsKeptAsAFileAndBecomesAnOverlay)
{
    stage.open(StageFixture::stageProject());
    QImage picture(120, 120, QImage::Format_ARGB32);
    picture.fill(Qt::cyan);
    QApplication::clipboard()->setImage(picture);

    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(stage.stage.get(), &paste);

    const auto& overlays = stage.session->document().project().mediaOverlays.items();
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_TRUE(overlays.front().mediaPath.starts_with("media/pasted-")) << overlays.front().mediaPath;
    EXPECT_TRUE(overlays.front().mediaPath.ends_with(".png"));
    const QImage stored(QString::fromStdString((stage.package / overlays.front().mediaPath).string()));
    EXPECT_EQ(stored.pixelColor(60, 60), QColor(Qt::cyan));
}

} // namespace
} // namespace pal
