// The stage in an open project: the frame it shows, and what the pointer and dropped files do on it.

#include "StageFixture.h"
#include "StageParity.h"

#include "export/ExportResolutionPreset.h"
#include "features/zoomcursor/zoom/ZoomLinePath.h"
#include "project/ProjectDocument.h"
#include "render/FrameRenderer.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pal {
namespace {

using testing::ManualScheduler;
using testing::StageFixture;
using testing::waitFor;

constexpr QSizeF canvas{640, 360};
// For pictures that come from a player: a loaded machine may take long to decode them.
constexpr std::chrono::milliseconds generously = std::chrono::seconds(60);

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

TEST_F(StageViewTest, PlayingOverAStillScreenTheStageGoesOnShowingThePointerMove)
{
    // The recording holds no picture from 1 s to 3.5 s; the pointer moves all the while.
    stage.screenRecording = stage.stillStretchRecording();
    stage.cursorEvents = StageFixture::sweepingPointer(4);
    RecordingProject project = StageFixture::stageProject();
    project.media.cursorEvents = "cursor-events.json";
    stage.open(project);
    ASSERT_TRUE(stage.waitForOpening());
    EditorViewModel& model = stage.session->viewModel();
    model.seek(1.1);
    ASSERT_TRUE(waitFor([&] { return std::abs(stage.stage->lastFrame().clocks.timelineTime - 1.1) < 1e-9; }, generously));

    // Frames shown over the one picture of the still stretch, each at a later moment and drawing
    // the cursor somewhere else.
    std::optional<std::uint64_t> stillPicture;
    std::vector<double> moments;
    QImage previous;
    int changedPictures = 0;
    QObject::connect(stage.stage.get(), &StageView::frameShown, stage.stage.get(), [&] {
        const StageFrame& frame = stage.stage->lastFrame();
        if (frame.clocks.timelineTime <= 1.1 || frame.clocks.timelineTime >= 3.5)
            return;
        if (frame.screenSerial != stillPicture) {
            // The picture the stretch shows (the seek's may still be replaced once).
            stillPicture = frame.screenSerial;
            moments.clear();
            changedPictures = 0;
        } else if (frame.image != previous) {
            ++changedPictures;
        }
        if (moments.empty() || frame.clocks.timelineTime > moments.back())
            moments.push_back(frame.clocks.timelineTime);
        previous = frame.image;
    });
    model.play();
    EXPECT_TRUE(waitFor([&] { return moments.size() >= 4 && changedPictures >= 3; }, generously))
        << moments.size() << " moments, " << changedPictures << " changed pictures";
    model.pause();
}

TEST_F(StageViewTest, ARecordingThatCantBeShownGetsTheCanvasABlackCardTheWarningAndTheReason)
{
    stage.screenRecording = stage.fixture.media.textFile("not-a-movie.mp4", "this is no movie");
    RecordingProject project = StageFixture::stageProject();
    project.canvas.background.value = CanvasBackground::Solid{ColorComponents{0.9, 0.1, 0.1, 1}};
    stage.open(project);
    EditorViewModel& model = stage.session->viewModel();
    ASSERT_TRUE(waitFor([&] { return model.loadError().has_value(); }, generously));
    ASSERT_TRUE(waitFor([&] { return stage.stage->framesShown() > 0 && stage.stage->lastFrame().options.screenUnavailable; },
                        generously));

    // The frame: the canvas's own background around a black card.
    const QImage frame = stage.stage->shownFrame().convertToFormat(QImage::Format_RGB32);
    EXPECT_NEAR(QColor(frame.pixel(3, 3)).red(), 230, 1);
    const QRectF card = stage.stage->lastFrame().screenFrame;
    ASSERT_FALSE(card.isEmpty());
    const auto isBlack = [](QColor c) { return c.red() < 8 && c.green() < 8 && c.blue() < 8; };
    EXPECT_TRUE(isBlack(frame.pixelColor(card.topLeft().toPoint() + QPoint(20, 20))));
    EXPECT_TRUE(isBlack(frame.pixelColor(card.center().toPoint())));

    // On the stage the card says why: light marks (the warning, the message) in its middle, which
    // the frame leaves black.
    const QImage shown = stage.stage->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double k = stage.stage->canvasSize().width() / frame.width();
    const QRectF middle = stage.stage->canvasToWidget().mapRect(
        QRectF(card.x() * k, (card.center().y() - 30) * k, card.width() * k, 60 * k));
    int light = 0;
    for (int y = int(middle.top()); y < int(middle.bottom()); ++y)
        for (int x = int(middle.left()); x < int(middle.right()); ++x)
            light += qGray(shown.pixel(x, y)) > 90;
    EXPECT_GT(light, 40);
}

// A screen recording cut short (its index, written first, still states its whole length): past
// its last picture the stage draws the canvas with a black card, the frame the export draws there,
// not the last picture held; and playing runs on across that point to the project's end.
TEST_F(StageViewTest, PastTheEndOfARecordingCutShortTheCardIsBlackAsTheExportDrawsIt)
{
    const auto whole = stage.fixture.media.make("whole.mov", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=4", "-c:v",
                                                              "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    stage.screenRecording = stage.fixture.media.cutShort(whole, "cut.mov", 0.5);
    RecordingProject project = StageFixture::stageProject();
    project.canvas.background.value = CanvasBackground::Solid{ColorComponents{0.9, 0.1, 0.1, 1}};
    stage.open(project);
    ASSERT_TRUE(stage.waitForOpening(generously));
    EditorViewModel& model = stage.session->viewModel();

    // The share of black pixels in the middle of the card.
    const auto blackInCard = [](const QImage& frame, const QRectF& card) {
        const QImage image = frame.convertToFormat(QImage::Format_RGB32);
        const QRect middle = QRectF(card.center() - QPointF(card.width() / 4, card.height() / 4), card.size() / 2).toRect();
        int black = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                black += qGray(image.pixel(x, y)) < 24;
        return double(black) / (double(middle.width()) * middle.height());
    };
    FrameRenderer exporter(project, stage.package, stage.stage->renderSize());
    for (const double t : {0.4, 3.6}) {
        SCOPED_TRACE(t);
        model.seek(t);
        ASSERT_TRUE(waitFor(
            [&] { return stage.stage->framesShown() > 0 && std::abs(stage.stage->lastFrame().clocks.timelineTime - t) < 1e-9; },
            generously));
        const QImage shown = stage.stage->shownFrame();
        const QRectF card = stage.stage->lastFrame().screenFrame;
        const auto exported = exporter.renderAt(t, false);
        ASSERT_TRUE(exported.has_value()) << mediaErrorDescription(exported.error());
        const bool pastTheEnd = t > 2;
        EXPECT_EQ(blackInCard(shown, card) > 0.95, pastTheEnd) << blackInCard(shown, card);
        EXPECT_EQ(blackInCard(*exported, card) > 0.95, pastTheEnd) << blackInCard(*exported, card);
        EXPECT_NEAR(QColor(shown.pixel(3, 3)).red(), 230, 1) << "the canvas is drawn as ever";
    }

    model.seek(1.0);
    model.play();
    ASSERT_TRUE(waitFor([&] { return !model.isPlaying(); }, generously));
    EXPECT_GT(model.currentTime(), 3.9);
}

TEST_F(StageViewTest, AnAutoCanvasHasTheShapeOfTheCroppedRecordingAsTheExportHas)
{
    RecordingProject project = StageFixture::stageProject();
    project.canvas.aspectRatio = CanvasAspectRatio::automatic;
    project.screenCrop = {0.1, 0.2, 604.0 / 1920.0, 394.0 / 1080.0};
    stage.open(project);
    const QSizeF shown = stage.stage->canvasSize();
    const QSize exported = canvasSize(ExportResolutionPreset::hd1080, project);
    const double cropped = 604.0 / 394.0;
    EXPECT_EQ(exported, QSize(1656, 1080));
    // The stage's canvas is a whole number of points high and wide: 551 x 360.
    EXPECT_EQ(shown.height(), canvas.height());
    EXPECT_NEAR(shown.width() / shown.height(), cropped, 1 / canvas.height());

    // The frame drawn has that shape, and the cropped picture on it too.
    ASSERT_TRUE(stage.waitForFrame());
    const QRectF card = stage.stage->lastFrame().screenFrame;
    const QSize frame = stage.stage->shownFrame().size();
    ASSERT_FALSE(card.isEmpty());
    EXPECT_NEAR(double(frame.width()) / frame.height(), cropped, 2.0 / frame.height());
    EXPECT_NEAR(card.width() / card.height(), cropped, 0.01);
}

TEST_F(StageViewTest, ACroppedRecordingIsAsSharpOnTheStageAsInTheExport)
{
    // A recording with more detail than the stage's canvas has pixels, a third of it kept by the crop:
    // the card shows that third enlarged, which a picture sized for the whole recording can't fill.
    stage.screenRecording = stage.fixture.media.make(
        "detailed.mov", {"-f", "lavfi", "-i", "nullsrc=s=1920x1080:r=30:d=2", "-vf",
                         "geq=lum='if(mod(floor(X/4)+floor(Y/4),2),220,30)':cb=128:cr=128,format=yuv420p", "-c:v",
                         "libx264", "-qp", "0"});
    RecordingProject project = StageFixture::stageProject();
    project.source = {1920, 1080, 30};
    project.screenCrop = {0.3, 0.3, 0.34, 0.34};
    stage.open(project);
    ASSERT_TRUE(stage.waitForOpening(generously));
    EditorViewModel& model = stage.session->viewModel();
    const double t = 1.0;
    model.seek(t);
    ASSERT_TRUE(waitFor(
        [&] { return stage.stage->framesShown() > 0 && std::abs(stage.stage->lastFrame().clocks.timelineTime - t) < 1e-9; },
        generously));
    const QImage shown = stage.stage->shownFrame();
    const auto exported = FrameRenderer(project, stage.package, shown.size()).renderAt(t, false);
    ASSERT_TRUE(exported.has_value()) << mediaErrorDescription(exported.error());
    const QRect card = stage.stage->lastFrame().screenFrame.toAlignedRect().intersected(shown.rect());
    EXPECT_GE(pal::testing::structuralSimilarity(shown.copy(card), exported->copy(card)), 0.99);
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
    ManualScheduler clock;
    stage.scheduler = &clock;
    stage.checkpointDelay = ProjectDocument::editorCheckpointDelay;
    stage.open(project);
    ProjectDocument& document = stage.session->document();
    int writes = 0;
    QObject::connect(&document, &ProjectDocument::projectChanged, [&] { ++writes; });

    // Its centre brought to 3 points beside the canvas's centre, where it snaps.
    const QPointF from = centreOf(overlay.frame);
    const QPointF to(canvas.width() / 2 + 3, canvas.height() / 2 - 2);
    stage.press(from);
    for (int i = 1; i <= 6; ++i) {
        stage.moveTo(from + (to - from) * (i / 6.0));
        if (i == 3)
            clock.advance(std::chrono::seconds(2)); // the pointer rests far longer than the step delay
    }
    EXPECT_EQ(writes, 6);
    EXPECT_FALSE(document.canUndo()) << "no step closes while the drag lasts";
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

// Each drag brings an edge of the dragged rectangle 3 points beside an edge of a target that only
// that target has, and lets go there: the rectangle ends on the target's edge.
TEST_F(StageViewTest, DragsSnapToTheScreenFrameTheOtherOverlaysAndTheBubbleAsDrawn)
{
    enum class Target { screenLeft, screenTop, otherOverlay, bubble };
    enum class Dragged { overlay, overlayResized, bubble };
    struct Case {
        const char* name;
        Dragged dragged;
        Target target;
    };
    const Case cases[] = {
        {"overlay to the screen's left edge", Dragged::overlay, Target::screenLeft},
        {"overlay to the screen's top edge", Dragged::overlay, Target::screenTop},
        {"overlay to another overlay", Dragged::overlay, Target::otherOverlay},
        {"overlay to the bubble", Dragged::overlay, Target::bubble},
        {"overlay resized to the bubble", Dragged::overlayResized, Target::bubble},
        {"bubble to the screen's left edge", Dragged::bubble, Target::screenLeft},
        {"bubble to an overlay", Dragged::bubble, Target::otherOverlay}, // the dragged one, left edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageFixture fixture;
        const MediaOverlay dragged = highlightOverlay({0.35, 0.3, 0.2, 0.2}, 0);
        const MediaOverlay other = highlightOverlay({0.62, 0.62, 0.1, 0.1}, 1);
        RecordingProject project = StageFixture::stageProject(true);
        project.camera.centerX = 0.8;
        project.camera.centerY = 0.75;
        project.mediaOverlays = std::vector{dragged, other};
        fixture.open(project);
        ASSERT_TRUE(waitFor([&] { return !fixture.stage->lastFrame().cameraFrames.empty(); }, generously));
        const QImage& frame = fixture.stage->shownFrame();
        const double scale = canvas.width() / frame.width();
        const QRectF drawnBubble = [&] {
            const QRectF f = fixture.stage->lastFrame().cameraFrames.front();
            return QRectF(f.topLeft() * scale, f.size() * scale);
        }();
        SCOPED_TRACE(::testing::Message() << "bubble at " << drawnBubble.x() << "," << drawnBubble.y() << " "
                                          << drawnBubble.width() << " x " << drawnBubble.height());
        const QRectF screen = fixture.stage->lastFrame().screenFrame;
        const QRectF screenFrame(screen.topLeft() * scale, screen.size() * scale);
        const QRectF otherFrame(other.frame.x * canvas.width(), other.frame.y * canvas.height(),
                                other.frame.width * canvas.width(), other.frame.height * canvas.height());

        const QRectF start(dragged.frame.x * canvas.width(), dragged.frame.y * canvas.height(),
                           dragged.frame.width * canvas.width(), dragged.frame.height * canvas.height());
        if (c.dragged == Dragged::bubble) {
            // The bubble's left edge to the screen's or the dragged overlay's left edge.
            const double goal = c.target == Target::screenLeft ? screenFrame.left() : start.left();
            const QPointF from = drawnBubble.center();
            fixture.drag(from, from + QPointF(goal + 3 - drawnBubble.left(), 0));
            const ClipSegment& piece = fixture.session->document().project().cameraSegments.items().front();
            ASSERT_TRUE(piece.cameraStyle.has_value());
            EXPECT_NEAR(piece.cameraStyle->centerX * canvas.width(), goal + drawnBubble.width() / 2, 1e-6);
            continue;
        }
        const NormalizedRect* result = nullptr;
        if (c.dragged == Dragged::overlayResized) {
            // The right edge to the bubble's left edge.
            const QPointF handle = start.bottomRight();
            const double goal = drawnBubble.left();
            ASSERT_GT(goal, start.left() + 0.05 * canvas.width());
            fixture.drag(handle, handle + QPointF(goal - 3 - start.right(), 0));
            result = &overlayOf(*fixture.session, dragged.id).frame;
            EXPECT_NEAR((result->x + result->width) * canvas.width(), goal, 1e-6);
            continue;
        }
        QPointF shift;
        double expected = 0;
        switch (c.target) {
        case Target::screenLeft:
            shift = {screenFrame.left() + 3 - start.left(), 0};
            expected = screenFrame.left();
            break;
        case Target::screenTop:
            shift = {0, screenFrame.top() + 3 - start.top()};
            expected = screenFrame.top();
            break;
        case Target::otherOverlay:
            shift = {otherFrame.left() - 3 - start.right(), 0};
            expected = otherFrame.left() - start.width();
            break;
        case Target::bubble:
            shift = {drawnBubble.left() - 3 - start.right(), 0};
            expected = drawnBubble.left() - start.width();
            break;
        }
        fixture.drag(start.center(), start.center() + shift);
        result = &overlayOf(*fixture.session, dragged.id).frame;
        const double edge = c.target == Target::screenTop ? result->y * canvas.height() : result->x * canvas.width();
        EXPECT_NEAR(edge, expected, 1e-6);
    }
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

// Whether the stage shows the zoom's current-position mark centred on a canvas point: a white disc
// inside a ring of the accent colour, 16 points across.
bool showsPositionMark(StageFixture& stage, QPointF canvasPoint)
{
    const QImage shown = stage.stage->grab().toImage();
    const QPoint at = stage.at(canvasPoint).toPoint();
    const auto white = [&](QPoint p) { return QColor(shown.pixel(p)) == QColor(Qt::white); };
    const auto ring = [&](QPoint p) {
        const QColor c(shown.pixel(p));
        return c.blue() > 200 && c.green() < 90 && c.red() < 130;
    };
    return white(at) && white(at + QPoint(0, 3)) && ring(at + QPoint(0, -7)) && ring(at + QPoint(0, 7));
}

TEST_F(StageViewTest, ASelectedLinesPositionMarkShowsWhereTheZoomIsOnItsLineThroughTheSnappedScreenFrame)
{
    const auto followLine = [](ZoomCenterSpace space, QPointF from, QPointF to) {
        ZoomEvent zoom;
        zoom.id = Uuid::random();
        zoom.start = 1;
        zoom.peak = 2;
        zoom.end = 3;
        zoom.holdDuration = 0;
        zoom.scale = 2;
        zoom.trackingMode = ZoomTrackingMode::followLine;
        zoom.centerSpace = space;
        zoom.centerX = from.x();
        zoom.centerY = from.y();
        zoom.linePoints = std::vector{ZoomLinePoint{from.x(), from.y(), 0}, ZoomLinePoint{to.x(), to.y(), 1}};
        return zoom;
    };
    struct Case {
        const char* name;
        ZoomEvent zoom;
        double time;
        std::optional<QPointF> mark; // canvas points
    };
    // Along the top padding of a red canvas, so nothing of the recording lies under the mark.
    const ZoomEvent top = followLine(ZoomCenterSpace::canvas, {0.2, 0.02}, {0.8, 0.02});
    const Case cases[] = {
        {"half way through the zoom", top, 2.0, QPointF(320, 7.2)},
        {"three quarters through", top, 2.5, QPointF(416, 7.2)},
        {"before the zoom starts", top, 0.5, std::nullopt},
        // A line near the recording's left edge, in its own space: at the peak the edge snap moves the
        // card so that the zoom's centre stays a quarter of the canvas from the edge, and the mark
        // with it (without the snap it would be at x 41).
        {"source space at the peak", followLine(ZoomCenterSpace::source, {0.02, 0.5}, {0.04, 0.5}), 2.0,
         QPointF(160, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageFixture fixture;
        RecordingProject project = StageFixture::stageProject();
        project.canvas.background.value = CanvasBackground::Solid{ColorComponents{0.9, 0.1, 0.1, 1}};
        project.zoomEvents = std::vector{c.zoom};
        fixture.open(project);
        fixture.session->selection().setSelected(EditorSelection::Slot::zoom, c.zoom.id);
        ASSERT_TRUE(fixture.waitForOpening());
        fixture.session->viewModel().seek(c.time);
        ASSERT_TRUE(waitFor([&] {
            const auto shown = fixture.stage->lastFrame().clocks.screenSourceTime;
            return shown && std::abs(*shown - c.time) < 0.02;
        }, generously));
        if (c.mark) {
            EXPECT_TRUE(showsPositionMark(fixture, *c.mark));
        } else {
            // The line is there, its mark is not.
            EXPECT_FALSE(showsPositionMark(fixture, {320, 7.2}));
            EXPECT_FALSE(showsPositionMark(fixture, {128, 7.2}));
        }
    }

    // Playing, the mark moves along with the pictures shown.
    RecordingProject project = StageFixture::stageProject();
    project.canvas.background.value = CanvasBackground::Solid{ColorComponents{0.9, 0.1, 0.1, 1}};
    project.zoomEvents = std::vector{top};
    stage.open(project);
    stage.session->selection().setSelected(EditorSelection::Slot::zoom, top.id);
    ASSERT_TRUE(stage.waitForOpening());
    stage.session->viewModel().seek(1.2);
    stage.session->viewModel().play();
    ASSERT_TRUE(waitFor([&] {
        const auto shown = stage.stage->lastFrame().clocks.screenSourceTime;
        return shown && *shown > 1.8;
    }, generously));
    stage.session->viewModel().pause();
    ASSERT_TRUE(waitFor([&] { return !stage.session->viewModel().isPlaying(); }, generously));
    QCoreApplication::processEvents();
    const double s = *stage.stage->lastFrame().clocks.screenSourceTime;
    ASSERT_LT(s, 3.0);
    EXPECT_TRUE(showsPositionMark(stage, {(0.2 + 0.6 * (s - 1) / 2) * canvas.width(), 7.2}));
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

TEST_F(StageDropTest, ADroppedMoviePlaysOnTheStageWithThePlayhead)
{
    stage.playsAlong = true;
    stage.open(StageFixture::stageProject());
    ASSERT_TRUE(stage.waitForOpening());
    // Green for a second, then blue.
    const auto movie = stage.fixture.media.make(
        "clip.mp4", {"-f", "lavfi", "-i", "color=c=0x00ff00:s=160x90:r=30:d=2,drawbox=c=blue:t=fill:enable='gte(t,1)'",
                     "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(movie.empty());

    drop(movie);

    const auto& overlays = stage.session->document().project().mediaOverlays.items();
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays.front().mediaPath, "media/clip.mp4");
    EXPECT_TRUE(stage.stage->mediaError().isEmpty()) << stage.stage->mediaError().toStdString();

    // The middle of the canvas shows the movie's picture of the moment: green before 1 s, blue after.
    const auto middle = [&] {
        const QImage& frame = stage.stage->shownFrame();
        return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
    };
    const auto green = [&] { return middle().green() > 200 && middle().blue() < 60 && middle().red() < 60; };
    const auto blue = [&] { return middle().blue() > 200 && middle().green() < 60 && middle().red() < 60; };
    EXPECT_TRUE(waitFor(green, generously)) << middle().name().toStdString();
    stage.session->viewModel().seek(1.5);
    EXPECT_TRUE(waitFor(blue, generously)) << middle().name().toStdString();
    stage.session->viewModel().seek(0.4);
    EXPECT_TRUE(waitFor(green, generously)) << middle().name().toStdString();
    // Playing, the movie turns blue as the playhead passes 1 s.
    stage.session->viewModel().play();
    EXPECT_TRUE(waitFor(blue, generously)) << middle().name().toStdString();
    EXPECT_GE(*stage.stage->lastFrame().clocks.screenSourceTime, 0.95);
    stage.session->viewModel().pause();
}

TEST_F(StageDropTest, AFileThatIsNoPictureOrIsGoneAddsNothingAndSaysWhy)
{
    RecordingProject project = StageFixture::stageProject();
    stage.open(project);
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {"notes.png", stage.fixture.media.textFile("notes.png", "just some words"),
         "That file isn't a picture or movie that can be shown."},
        {"gone.png", stage.fixture.folder() / "gone.png", "Couldn't copy that file into the project."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drop(c.file);

        EXPECT_TRUE(stage.session->document().project().mediaOverlays.items().empty());
        EXPECT_FALSE(stage.session->document().canUndo());
        EXPECT_FALSE(std::filesystem::exists(stage.package / "media" / c.name));
        EXPECT_EQ(stage.stage->mediaError(), QStringLiteral("“%1” couldn't be added. %2").arg(c.name, c.reason));
    }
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

TEST_F(StageDropTest, WithThePointerOverTheStageCtrlVPastesWhereverTheFocusIsButNotIntoATextField)
{
    stage.open(StageFixture::stageProject());
    // The keyboard focus is in another window's button, then in a text field.
    QWidget elsewhere;
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), &elsewhere);
    auto* field = new QLineEdit(&elsewhere);
    button->move(0, 0);
    field->move(0, 40);
    elsewhere.show();
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    QApplication::clipboard()->setImage(picture);
    const auto pasteInto = [](QWidget* focused) {
        focused->setFocus();
        QApplication::setActiveWindow(focused->window());
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(focused, &paste);
    };
    const auto& overlays = [&]() -> const auto& { return stage.session->document().project().mediaOverlays.items(); };

    // Not over the stage: the stage takes nothing.
    pasteInto(button);
    EXPECT_TRUE(overlays().empty());

    QEnterEvent enter(stage.at({320, 180}), stage.at({320, 180}), stage.at({320, 180}));
    QCoreApplication::sendEvent(stage.stage.get(), &enter);
    pasteInto(button);
    ASSERT_EQ(overlays().size(), 1u);
    EXPECT_TRUE(overlays().front().mediaPath.starts_with("media/pasted-"));

    // A text field keeps its own paste.
    pasteInto(field);
    EXPECT_EQ(overlays().size(), 1u);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(stage.stage.get(), &leave);
    pasteInto(button);
    EXPECT_EQ(overlays().size(), 1u);
}

TEST_F(StageDropTest, ClipboardContentThatFitsNothingSaysSoAndAddsNothing)
{
    stage.open(StageFixture::stageProject());
    QMimeData* withText = new QMimeData;
    withText->setText(QStringLiteral("just words"));
    QMimeData* withRemoteLink = new QMimeData;
    withRemoteLink->setUrls({QUrl(QStringLiteral("https://example.invalid/logo.png"))});
    for (QMimeData* data : {withText, withRemoteLink}) {
        QApplication::clipboard()->setMimeData(data);
        stage.stage->paste();
        EXPECT_EQ(stage.stage->mediaError(), QStringLiteral("Nothing on the clipboard fits here."));
        EXPECT_TRUE(stage.session->document().project().mediaOverlays.items().empty());
    }
}

} // namespace
} // namespace pal
