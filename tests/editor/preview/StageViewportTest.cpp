// The stage's own zoom and pan: the frame is scaled while a zoom runs and rendered once at the new
// size when it rests; a pan renders nothing; neither touches the project.

#include "StageFixture.h"

#include "editor/preview/PreviewViewportController.h"
#include "project/ProjectDocument.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

namespace pal {
namespace {

using testing::StageFixture;
using testing::waitFor;

void wheelOn(QWidget& widget, QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(StageViewportTest, AZoomScalesTheFrameThenRendersOnceAtTheNewSizeAndAPanRendersNothing)
{
    StageFixture stage;
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.duration = 4;
    overlay.frame = {0.55, 0.55, 0.1, 0.1};
    overlay.effect = OverlayEffect{};
    RecordingProject project = StageFixture::stageProject();
    project.mediaOverlays = std::vector{overlay};
    stage.open(project);
    StageView& view = *stage.stage;
    ASSERT_TRUE(stage.waitForFrame());
    ASSERT_TRUE(waitFor([&] { return view.lastFrame().clocks.screenSourceTime.has_value(); }));
    const QSize baseSize = view.renderSize();
    const QRectF baseRect = view.canvasRectInWidget();
    const auto revision = stage.session->viewModel().renderState()->snapshot().projectRevision;

    // Two wheel lines with Ctrl at the canvas's middle: the canvas is drawn 1.1275² larger at once…
    const QPointF middle = baseRect.center();
    wheelOn(view, middle, QPoint(0, 120), Qt::ControlModifier);
    wheelOn(view, middle, QPoint(0, 120), Qt::ControlModifier);
    const double scale = view.viewport()->scale();
    EXPECT_NEAR(scale, 1.1274968515793757 * 1.1274968515793757, 1e-9);
    EXPECT_NEAR(view.canvasRectInWidget().width(), baseRect.width() * scale, 1e-6);
    EXPECT_NEAR(view.canvasRectInWidget().center().x(), middle.x(), 1e-6) << "zoomed about the pointer";
    EXPECT_EQ(view.renderSize(), baseSize) << "no render while the zoom runs";

    // …and once it rests, a frame is made at the zoomed size.
    ASSERT_TRUE(waitFor([&] { return view.renderSize() != baseSize && view.shownFrame().size() == view.renderSize(); },
                        std::chrono::seconds(60)));
    EXPECT_NEAR(view.renderSize().width(), baseSize.width() * scale, 1);

    // Clicks land on what is drawn under them: the overlay at its zoomed place is selected.
    const QPointF overlayCentre(0.6 * view.canvasSize().width(), 0.6 * view.canvasSize().height());
    stage.press(overlayCentre);
    stage.release(overlayCentre);
    EXPECT_EQ(stage.session->selection().selectedOverlayID(), overlay.id);
    EXPECT_EQ(stage.at(overlayCentre), view.canvasToWidget().map(overlayCentre));

    // A plain scroll moves the zoomed picture; the frame already made is moved, not made again.
    const QPointF focus = view.viewport()->focus();
    wheelOn(view, middle, QPoint(-120, 0), Qt::NoModifier);
    EXPECT_NE(view.viewport()->focus(), focus);
    const auto afterPan = view.worker().framesRendered();
    const auto unchanged = view.worker().requestsUnchanged();
    view.requestFrame();
    ASSERT_TRUE(waitFor([&] { return view.worker().requestsUnchanged() > unchanged; }));
    EXPECT_EQ(view.worker().framesRendered(), afterPan);

    // Nothing of this reached the project.
    EXPECT_EQ(stage.session->viewModel().renderState()->snapshot().projectRevision, revision);
}

} // namespace
} // namespace pal
