// The lanes of the panel under the pointer, on an open project of a real recording: moving a piece
// with the snapping guide, the pointer over handles and blocks, the cut tool, gaps and their menu,
// context menus, zoom and overlay blocks selecting themselves, and playback that redraws no lane.
#include "editor/timeline/view/TimelineViewFixtures.h"

#include "editor/timeline/PieceLaneLayers.h"
#include "editor/timeline/TimedLaneLayers.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using namespace testing;

// 60 s of timeline, shown 600 points wide: 10 points a second. A over 0–5, B over 8–13, C over
// 58–60, and an overlay over 18–20 whose start is a snapping target.
constexpr int stripWidth = 600;

RecordingProject threePieces()
{
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    project.clipSegments = std::vector<ClipSegment>{piece(0, 5, 0), piece(5, 10, 8), piece(10, 12, 58)};
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(18, 2, 1)};
    return project;
}

class LanesTest : public ::testing::Test {};

TEST_F(LanesTest, DraggingAClipBlockMovesItInTimeAndShowsTheGuideWhileItSnaps)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    const Uuid b = panel.project().clipSegments[1].id;
    // 50 points right at 10 points a second: B's end reaches the overlay's start at 18, where it snaps.
    drag(panel.lanes(), panel.at(clip, 10.5), panel.at(clip, 15.5));
    EXPECT_EQ(panel.selection().selectedSegmentID(), b);
    EXPECT_DOUBLE_EQ(*panel.project().clipSegments[1].timelineStart, 13);
    ASSERT_TRUE(panel.lanes().guideTime().has_value());
    EXPECT_DOUBLE_EQ(*panel.lanes().guideTime(), 18);
    EXPECT_EQ(panel.lanes().cursor().shape(), Qt::ClosedHandCursor);
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(clip, 15.5));
    EXPECT_FALSE(panel.lanes().guideTime().has_value());
    EXPECT_EQ(panel.undoSteps(), 1u) << "the drag is one undo step at its end";
    EXPECT_EQ(panel.panel->transportBar().undoButton().toolTip(),
              QStringLiteral("Undo ") + QString::fromStdString(*panel.document().undoActionName()));
}

TEST_F(LanesTest, TheStripKeepsItsScaleWhileTheLastPieceGetsEarlierAndGrowsWhenItIsLengthened)
{
    // A over 0–5 and B, the last piece, over 54–60 (source 5–11 of 12 s): 10 points a second on a
    // 600-point strip.
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    project.clipSegments = std::vector<ClipSegment>{piece(0, 5, 0), piece(5, 11, 54)};
    OpenPanel panel(project, 12, stripWidth);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    const auto lastStart = [&] { return *panel.project().clipSegments[1].timelineStart; };
    const auto duration = [&] { return panel.panel->geometry().duration; };
    // 100 points to the left is 10 s earlier at the scale of the press, though the timeline gets
    // shorter with every step; on the way back the piece still follows the pointer.
    const QPointF from = panel.at(clip, 57);
    drag(panel.lanes(), from, from - QPointF(100, 0));
    EXPECT_NEAR(lastStart(), 44, 1e-9);
    EXPECT_DOUBLE_EQ(duration(), 60);
    for (int step = 1; step <= 5; ++step)
        sendMouse(panel.lanes(), QEvent::MouseMove, from - QPointF(100 - 10 * step, 0), Qt::LeftButton);
    EXPECT_NEAR(lastStart(), 49, 1e-9);
    EXPECT_DOUBLE_EQ(duration(), 60);
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, from - QPointF(50, 0));
    EXPECT_NEAR(lastStart(), 49, 1e-9);
    EXPECT_NEAR(duration(), 55, 1e-9) << "the strip follows the project once the drag ends";
    EXPECT_EQ(panel.undoSteps(), 1u);

    // Lengthened by its end handle (as far as its recording goes), the strip grows with it.
    const QPointF end = panel.at(clip, 55);
    drag(panel.lanes(), end, end + QPointF(20, 0), 2);
    EXPECT_NEAR(duration(), 56, 1e-9);
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, end + QPointF(20, 0));
    EXPECT_NEAR(panel.project().clipSegments[1].sourceEnd, 12, 1e-9);
    EXPECT_NEAR(duration(), 56, 1e-9);
}

TEST_F(LanesTest, ThePointerShowsWhatAPressWouldDo)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    struct Case {
        const char* where;
        double t;
        Qt::CursorShape shape;
    };
    // B's start handle is centred 5 points inside it (at 8.5 s) and 10 points wide.
    for (const Case c : {Case{"on B's start handle", 8.5, Qt::SizeHorCursor}, {"at the handle's far edge", 8.95, Qt::SizeHorCursor},
                         {"inside B", 10.5, Qt::OpenHandCursor}, {"in the gap", 6.5, Qt::ArrowCursor},
                         {"on the trailing handle", 59.9, Qt::SizeHorCursor}}) {
        SCOPED_TRACE(c.where);
        hover(panel.lanes(), panel.at(clip, c.t));
        EXPECT_EQ(panel.lanes().cursor().shape(), c.shape);
    }
    // The Zoom row has no blocks here: the arrow.
    hover(panel.lanes(), panel.at(panel.rowOf(RowKind::zoom), 10));
    EXPECT_EQ(panel.lanes().cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LanesTest, WithTheCutToolAClickSplitsThePieceUnderItAndBlocksIgnoreThePress)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    panel.panel->setCutToolActive(true);
    EXPECT_TRUE(panel.panel->transportBar().cutToolButton().isEnabled());
    hover(panel.lanes(), panel.at(clip, 10.5));
    EXPECT_EQ(panel.lanes().cursor().pixmap().isNull(), false) << "the scissors";
    drag(panel.lanes(), panel.at(clip, 10.5), panel.at(clip, 14.5));
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(clip, 14.5));
    const auto& pieces = panel.project().clipSegments;
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_DOUBLE_EQ(*pieces[1].timelineStart, 8) << "the block did not move";
    EXPECT_DOUBLE_EQ(pieces[1].sourceEnd, 7.5);
    EXPECT_DOUBLE_EQ(*pieces[2].timelineStart, 10.5);
    EXPECT_EQ(panel.selection().selectedSegmentID(), pieces[1].id);
    // The split waits for the document's checkpoint timer.
    EXPECT_EQ(panel.undoSteps(), 0u);
    panel.clock.advance(400ms);
    EXPECT_EQ(panel.undoSteps(), 1u);
}

TEST_F(LanesTest, OnlyAWideGapShowsItsLabelAndClosingItIsOneUndoStep)
{
    // Gaps of 8.4 points (nothing), 84 points (an affordance without a label) and 417.6 points (labelled).
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    project.clipSegments =
        std::vector<ClipSegment>{piece(0, 3, 0), piece(3, 6, 3.84), piece(6, 9, 15.24), piece(9, 12, 57)};
    OpenPanel panel(project, 12, stripWidth);
    const auto* lane = dynamic_cast<const ClipLaneLayer*>(&panel.lanes().lane(panel.rowOf(RowKind::clip)));
    ASSERT_NE(lane, nullptr);
    const auto& gaps = lane->layout().gaps;
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_DOUBLE_EQ(gaps[0].width, 74);
    EXPECT_FALSE(gaps[0].showsLabel);
    EXPECT_TRUE(gaps[1].showsLabel);

    // The drawn row: the chip's grey text shows over the wide gap only.
    QImage image(QSize(stripWidth, 50), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    lane->render(painter, 0, stripWidth);
    painter.end();
    const auto greyPixels = [&](const ClipLaneGap& gap) {
        int grey = 0;
        for (int x = int(gap.x) + 2; x < int(gap.x + gap.width) - 2; ++x) {
            for (int y = 18; y < 32; ++y)
                grey += qGray(image.pixel(x, y)) > 80;
        }
        return grey;
    };
    EXPECT_EQ(greyPixels(gaps[0]), 0);
    EXPECT_GT(greyPixels(gaps[1]), 20);

    const std::size_t clip = panel.rowOf(RowKind::clip);
    const QStringList offered = chooseFromContextMenu(panel.lanes(), panel.at(clip, 30), QStringLiteral("Close Gap"));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Close Gap")});
    EXPECT_DOUBLE_EQ(*panel.project().clipSegments[3].timelineStart, 18.24);
    EXPECT_EQ(panel.undoSteps(), 1u) << "closing a gap commits at once";
}

TEST_F(LanesTest, APiecesContextMenuActsOnThatPiece)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    const QStringList offered = chooseFromContextMenu(panel.lanes(), panel.at(clip, 10.5), QStringLiteral("Delete, Leave Gap"));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Speed"), QStringLiteral("Hide Mouse Cursor"), QStringLiteral("---"),
                                    QStringLiteral("Reset Trim"), QStringLiteral("---"), QStringLiteral("Ripple Delete"),
                                    QStringLiteral("Delete, Leave Gap")}));
    ASSERT_EQ(panel.project().clipSegments.size(), 2u);
    EXPECT_DOUBLE_EQ(*panel.project().clipSegments[1].timelineStart, 58) << "the gap stays";
    EXPECT_EQ(panel.undoSteps(), 1u);
}

TEST_F(LanesTest, ZoomAndOverlayBlocksSelectThemselvesAndTheirInspector)
{
    RecordingProject project = threePieces();
    project.zoomEvents = std::vector<ZoomEvent>{zoom(1, 5, 9, 2.0)};
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(22, 10, 1)};
    std::vector<ZoomEvent> changes;
    int dragEnds = 0;
    TimelineEditingFactory editing = [&](EditorContext&, TimelinePanel&) {
        TimelineEditing e;
        e.changeZoom = [&](const ZoomEvent& z) { changes.push_back(z); };
        e.endZoomDrag = [&] { ++dragEnds; };
        return e;
    };
    OpenPanel panel(project, 12, EditorScreenFixture::loaded(project), stripWidth, editing);
    const std::size_t zoomRow = panel.rowOf(RowKind::zoom);
    panel.selection().setSelected(EditorSelection::Slot::clipPiece, panel.project().clipSegments[0].id);

    // The middle of the zoom moves it; its start zone trims it.
    drag(panel.lanes(), panel.at(zoomRow, 5, 20), panel.at(zoomRow, 7, 20));
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(zoomRow, 7, 20));
    EXPECT_EQ(panel.selection().selectedZoomID(), project.zoomEvents[0].id);
    EXPECT_FALSE(panel.selection().selectedSegmentID().has_value()) << "selecting clears the rest first";
    EXPECT_EQ(panel.selection().inspectorTab(), InspectorTab::zoom);
    ASSERT_FALSE(changes.empty());
    // The zoom reaches 12 s on the timeline (its source end lies in B); it moves 2 s whole.
    EXPECT_DOUBLE_EQ(changes.back().start, 3);
    EXPECT_DOUBLE_EQ(changes.back().end, 14);
    EXPECT_EQ(dragEnds, 1);

    hover(panel.lanes(), panel.at(zoomRow, 1.05, 20));
    EXPECT_EQ(panel.lanes().cursor().shape(), Qt::SizeHorCursor);

    const std::size_t overlayRow = panel.rowOf(RowKind::overlay);
    click(panel.lanes(), panel.at(overlayRow, 27, 20));
    EXPECT_EQ(panel.selection().selectedOverlayID(), project.mediaOverlays[0].id);
    EXPECT_FALSE(panel.selection().selectedZoomID().has_value());
    EXPECT_EQ(panel.selection().inspectorTab(), InspectorTab::overlays);
    hover(panel.lanes(), panel.at(overlayRow, 27, 20));
    EXPECT_EQ(panel.lanes().cursor().shape(), Qt::OpenHandCursor);

    // A click on an empty stretch of a lane clears the selection.
    click(panel.lanes(), panel.at(zoomRow, 40, 20));
    EXPECT_FALSE(panel.selection().selectedOverlayID().has_value());
}

TEST_F(LanesTest, SelectingPiecesShowsTheirInspectorTabs)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    click(panel.lanes(), panel.at(clip, 2));
    EXPECT_EQ(panel.selection().inspectorTab(), InspectorTab::pieces);
    panel.selection().setInspectorTab(InspectorTab::motion3D);
    click(panel.lanes(), panel.at(clip, 10));
    EXPECT_EQ(panel.selection().inspectorTab(), InspectorTab::motion3D) << "the 3-D tab stays for a Clip piece";
    EXPECT_EQ(panel.selection().selectedSegmentID(), panel.project().clipSegments[1].id);
}

TEST_F(LanesTest, PlaybackMovesThePlayheadWithoutRedrawingALane)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    panel.settle();
    const int rendered = panel.lanes().laneRenderCount();
    const int painted = panel.lanes().paintCount();
    for (int tick = 1; tick <= 30 * 10; ++tick) {
        panel.model().playbackClock().setCurrentTime(tick / 30.0 * 6);
        if (tick % 10 == 0)
            panel.settle();
    }
    panel.settle();
    EXPECT_GT(panel.lanes().paintCount(), painted) << "the beam moved";
    EXPECT_EQ(panel.lanes().laneRenderCount(), rendered);
    EXPECT_NEAR(panel.lanes().playheadX(), panel.panel->geometry().xForTime(60), 0.01);
}

TEST_F(LanesTest, AnHourAtTheGreatestZoomScrollsToItsEndInAStripNoWiderThanTheView)
{
    // Twelve hours on the timeline (the trim reaches past the short file): 17.28 million points.
    RecordingProject project = EditorScreenFixture::recordingProject(2);
    project.trimRange = {0, 43200};
    project.clipSegments = std::vector<ClipSegment>{piece(0, 43000, 0), piece(43000, 43200, 43000)};
    OpenPanel panel(project, 2, 800);
    panel.panel->zoom().setZoomLevel(1e9);
    panel.settle();
    EXPECT_DOUBLE_EQ(panel.panel->geometry().width, 43200 * 400.0);
    EXPECT_EQ(panel.lanes().width(), 800);
    QScrollBar& bar = panel.panel->stripScrollBar();
    EXPECT_EQ(bar.maximum(), 43200 * 400 - 800);
    bar.setValue(bar.maximum());
    panel.settle();
    EXPECT_DOUBLE_EQ(panel.panel->zoom().scrollX(), bar.maximum());
    // The last piece shows at the right edge in the Clip colour.
    const QImage shown = panel.lanes().grab().toImage();
    const std::size_t clip = panel.rowOf(RowKind::clip);
    const QColor colour = shown.pixelColor(QPoint(400, int(panel.lanes().laneTop(clip)) + 25) * shown.devicePixelRatio());
    EXPECT_GT(colour.blue(), 150);
    EXPECT_LT(colour.green(), 120);
}

TEST_F(LanesTest, TheZoomModifierOnTheWheelZoomsAboutThePointerAndOtherScrollsPassOn)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    TimelineLanesView& lanes = panel.lanes();
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(50, 10), lanes.mapToGlobal(QPointF(50, 10)), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        event.setAccepted(false);
        QApplication::sendEvent(&lanes, &event);
        return event.isAccepted();
    };
    wheel({0, 120}, Qt::ControlModifier);
    EXPECT_NEAR(panel.panel->zoom().zoomLevel(), std::exp(0.12), 1e-9);
    const double scroll = panel.panel->zoom().scrollX();
    EXPECT_DOUBLE_EQ(scroll, std::round(std::exp(0.12) * 50 - 50)) << "the point under the pointer stays";
    wheel({0, 120}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(panel.panel->zoom().zoomLevel(), std::exp(0.12), 1e-9) << "other modifiers than the binding's";
    EXPECT_LT(panel.panel->zoom().scrollX(), scroll) << "Shift scrolls the strip sideways";
    wheel({-120, 0}, Qt::NoModifier);
    EXPECT_GT(panel.panel->zoom().scrollX(), 0);
    EXPECT_FALSE(wheel({0, -120}, Qt::NoModifier)) << "a plain wheel scrolls the rows";
}

TEST_F(LanesTest, APinchOnTheLanesZoomsAboutItsPoint)
{
    OpenPanel panel(threePieces(), 12, stripWidth);
    TimelineLanesView& lanes = panel.lanes();
    static const QPointingDevice touchpad(QStringLiteral("touchpad"), 1, QInputDevice::DeviceType::TouchPad,
                                          QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 2, 0);
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, &touchpad, 2, QPointF(200, 10), QPointF(200, 10), lanes.mapToGlobal(QPointF(200, 10)),
                                  value, QPointF());
        QApplication::sendEvent(&lanes, &event);
    };
    const double timeUnder = panel.panel->geometry().timeForX(200 + lanes.scrollX());
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 0.5);
    pinch(Qt::ZoomNativeGesture, 0.5);
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_NEAR(panel.panel->zoom().zoomLevel(), 2.25, 1e-9);
    panel.settle();
    EXPECT_NEAR(panel.panel->geometry().timeForX(200 + lanes.scrollX()), timeUnder, 1.0 / panel.panel->geometry().pointsPerSecond())
        << "the time under the fingers stays there (to the scroll's whole point)";
}

} // namespace
} // namespace pal::timeline
