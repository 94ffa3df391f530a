#include "editor/preview/PreviewViewportInput.h"

#include "appstate/ShortcutSettings.h"
#include "editor/screen/EditorScreenFixture.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pal {
namespace {

// The surface under the gestures; it counts the wheel events the input let through to it.
class WheelCountingSurface : public QWidget {
public:
    using QWidget::QWidget;
    int wheelsReceived = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheelsReceived;
        event->ignore();
    }
};

class PreviewViewportInputTest : public ::testing::Test {
protected:
    static constexpr QRect surfaceGeometry{50, 40, 320, 180}; // a 16:9 picture filling the surface

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(480, 300);
        surface = new WheelCountingSurface(window.get());
        surface->setGeometry(surfaceGeometry);
        input = new PreviewViewportInput(surface, controller, fixture.shortcuts, [] {
            const QRectF area(0, 0, surfaceGeometry.width(), surfaceGeometry.height());
            return PreviewViewportInput::Frames{area, area};
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers, QPointF at = {160, 90})
    {
        QWheelEvent event(at, surface->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(surface, &event);
    }

    void gesture(Qt::NativeGestureType type, double value, QPointF at = {160, 90})
    {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, surface->mapToGlobal(at),
                                  value, QPointF());
        QCoreApplication::sendEvent(surface, &event);
    }

    testing::EditorScreenFixture fixture;
    PreviewViewportController controller;
    std::unique_ptr<QWidget> window;
    WheelCountingSurface* surface = nullptr;
    PreviewViewportInput* input = nullptr;
};

TEST_F(PreviewViewportInputTest, ScrollsZoomWithTheBoundKeysPanWithoutKeysAndPassWithOthers)
{
    struct Case {
        const char* name;
        ShortcutModifiers binding;
        double startScale;
        Qt::KeyboardModifiers pressed;
        double expectedScale;
        bool moves;
        bool passes;
    };
    using M = ShortcutModifiers;
    const Case cases[] = {
        {"Ctrl zooms in by a wheel line", M{M::command}, 1, Qt::ControlModifier, 1.1274968515793757, false, false},
        {"Caps Lock and Num Lock don't count", M{M::command}, 1, Qt::ControlModifier | Qt::KeypadModifier,
         1.1274968515793757, false, false},
        {"a plain scroll over an unzoomed picture is swallowed", M{M::command}, 1, Qt::NoModifier, 1, false, false},
        {"a plain scroll moves a zoomed picture", M{M::command}, 2, Qt::NoModifier, 2, true, false},
        {"Alt passes", M{M::command}, 2, Qt::AltModifier, 2, false, true},
        {"Ctrl+Shift passes", M{M::command}, 2, Qt::ControlModifier | Qt::ShiftModifier, 2, false, true},
        {"bound to Alt, Alt zooms", M{M::option}, 1, Qt::AltModifier, 1.1274968515793757, false, false},
        {"bound to Alt, Ctrl passes", M{M::option}, 1, Qt::ControlModifier, 1, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(fixture.shortcuts.setScrollModifiers(test.binding, ShortcutAction::viewportZoomWithScroll));
        controller.setScale(test.startScale);
        controller.setFocus({0.5, 0.5});
        surface->wheelsReceived = 0;
        wheel(QPoint(0, 120), test.pressed);
        EXPECT_NEAR(controller.scale(), test.expectedScale, 1e-12);
        EXPECT_EQ(controller.focus() != QPointF(0.5, 0.5), test.moves);
        EXPECT_EQ(surface->wheelsReceived, test.passes ? 1 : 0);
    }
}

TEST_F(PreviewViewportInputTest, AMiddleDragThatStartsInsidePansOutsideAndEndsOnReleaseOutside)
{
    controller.setScale(3);
    // In the surface's own points: the press inside, the moves and the release beyond its edges.
    const QPoint inside(160, 90);
    const QPoint outside(surfaceGeometry.width() + 60, surfaceGeometry.height() + 50);

    QTest::mousePress(surface, Qt::MiddleButton, {}, inside);
    EXPECT_TRUE(input->isPanning());
    QTest::mouseMove(surface, outside);
    const QPointF afterOutsideMove = controller.focus();
    EXPECT_LT(afterOutsideMove.x(), 0.5) << "the picture follows the pointer out of the surface";
    EXPECT_LT(afterOutsideMove.y(), 0.5);
    QTest::mouseRelease(surface, Qt::MiddleButton, {}, outside);
    EXPECT_FALSE(input->isPanning());
    QTest::mouseMove(surface, inside);
    EXPECT_EQ(controller.focus(), afterOutsideMove) << "the release ended the drag";

    // A press outside the surface, or of another button, starts nothing.
    QTest::mousePress(window.get(), Qt::MiddleButton, {}, QPoint(10, 10));
    EXPECT_FALSE(input->isPanning());
    QTest::mouseRelease(window.get(), Qt::MiddleButton, {}, QPoint(10, 10));
    QTest::mousePress(surface, Qt::BackButton, {}, inside);
    EXPECT_FALSE(input->isPanning());
    QTest::mouseRelease(surface, Qt::BackButton, {}, inside);
}

TEST_F(PreviewViewportInputTest, APinchReportsItsTotalSinceItBegan)
{
    // With a beginning and an end.
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    gesture(Qt::ZoomNativeGesture, 0.5);
    EXPECT_NEAR(controller.scale(), 2.0, 1e-12);
    EXPECT_TRUE(controller.isMagnifying());
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(controller.isMagnifying());
    EXPECT_NEAR(controller.scale(), 2.0, 1e-12);

    // Steps that never say where the pinch began: the first starts it, the rest add to it.
    gesture(Qt::ZoomNativeGesture, 0.25);
    gesture(Qt::ZoomNativeGesture, 0.25);
    EXPECT_NEAR(controller.scale(), 3.0, 1e-12);
}

} // namespace
} // namespace pal
