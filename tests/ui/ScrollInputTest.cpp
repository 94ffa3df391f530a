#include <gtest/gtest.h>

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include "ui/input/ScrollInput.h"

#include <cmath>

namespace pal {
namespace {

const QPointingDevice* touchpad()
{
    static const QPointingDevice device(QStringLiteral("test touchpad"), 4711, QInputDevice::DeviceType::TouchPad,
                                        QPointingDevice::PointerType::Finger,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 5, 0);
    return &device;
}

QWheelEvent wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QPointingDevice* device = QPointingDevice::primaryPointingDevice())
{
    return QWheelEvent(QPointF(40, 10), QPointF(140, 110), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                       false, Qt::MouseEventNotSynthesized, device);
}

TEST(ScrollInput, WheelsStepInLinesAndTouchpadsInPoints)
{
    struct Case {
        const char* name;
        QPoint pixels;
        QPoint angle;
        const QPointingDevice* device;
        QPointF delta;
        bool precise;
        double zoomFactor;
    };
    const Case cases[] = {
        {"one wheel line away from the user", {}, {0, 120}, QPointingDevice::primaryPointingDevice(), {0, 1}, false,
         std::exp(0.12)},
        {"half a line towards the user (a high-resolution wheel)", {}, {0, -60}, QPointingDevice::primaryPointingDevice(),
         {0, -0.5}, false, std::exp(-0.06)},
        {"a horizontal wheel", {}, {240, 0}, QPointingDevice::primaryPointingDevice(), {2, 0}, false, 1.0},
        {"pixel deltas, whatever the device", {0, -5}, {0, -40}, QPointingDevice::primaryPointingDevice(), {0, -5}, true,
         std::exp(-0.05)},
        {"a touchpad that sends only angle steps", {}, {0, 30}, touchpad(), {0, 3}, true, std::exp(0.03)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = readScroll(wheel(c.pixels, c.angle, Qt::NoModifier, c.device));
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->delta, c.delta);
        EXPECT_EQ(step->isPrecise, c.precise);
        EXPECT_DOUBLE_EQ(step->zoomFactor(), c.zoomFactor);
        EXPECT_EQ(step->position, QPointF(40, 10));
    }
    EXPECT_FALSE(readScroll(wheel({}, {})).has_value());
}

TEST(ScrollInput, PointDeltasCountLinesAsAskedAndKeepPrecisePoints)
{
    EXPECT_EQ(readScroll(wheel({}, {0, -240}))->pointDelta(20), QPointF(0, -40));
    EXPECT_EQ(readScroll(wheel({3, -7}, {0, -240}))->pointDelta(20), QPointF(3, -7));
}

TEST(ScrollInput, ModifiersMatchOnlyTheExactSetOfTheFourKeys)
{
    struct Case {
        Qt::KeyboardModifiers pressed;
        Qt::KeyboardModifiers required;
        bool matches;
    };
    const Case cases[] = {
        {Qt::ControlModifier, Qt::ControlModifier, true},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier, false},
        {Qt::AltModifier, Qt::ControlModifier, false},
        {Qt::ControlModifier | Qt::KeypadModifier, Qt::ControlModifier, true},
        {Qt::NoModifier, Qt::NoModifier, true},
        {Qt::MetaModifier, Qt::NoModifier, false},
        {Qt::AltModifier | Qt::ShiftModifier, Qt::AltModifier | Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        EXPECT_EQ(hasExactModifiers(c.pressed, c.required), c.matches);
    }
    const auto step = readScroll(wheel({}, {0, 120}, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(step->modifiers, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST(ScrollInput, APinchReportsEachStepsChangeAndNothingForItsBeginAndEnd)
{
    const auto gesture = [](Qt::NativeGestureType type, double value) {
        return QNativeGestureEvent(type, touchpad(), 2, QPointF(300, 20), QPointF(300, 20), QPointF(400, 120), value,
                                   QPointF());
    };
    EXPECT_FALSE(readPinch(gesture(Qt::BeginNativeGesture, 0)).has_value());
    const auto spread = readPinch(gesture(Qt::ZoomNativeGesture, 0.2));
    ASSERT_TRUE(spread.has_value());
    EXPECT_DOUBLE_EQ(spread->magnificationDelta, 0.2);
    EXPECT_EQ(spread->position, QPointF(300, 20));
    EXPECT_DOUBLE_EQ(readPinch(gesture(Qt::ZoomNativeGesture, -0.1))->magnificationDelta, -0.1);
    EXPECT_FALSE(readPinch(gesture(Qt::EndNativeGesture, 0)).has_value());
    EXPECT_FALSE(readPinch(gesture(Qt::RotateNativeGesture, 5)).has_value());
    EXPECT_FALSE(readPinch(gesture(Qt::ZoomNativeGesture, std::nan(""))).has_value());
}

} // namespace
} // namespace pal
