#include "ui/input/ScrollInput.h"

#include <QInputDevice>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

namespace pal {
namespace {

constexpr double angleUnitsPerLine = 120.0;
constexpr double zoomPointsPerLine = 12.0;
constexpr double zoomPerPoint = 0.01;

} // namespace

double ScrollStep::zoomFactor() const
{
    const double points = isPrecise ? delta.y() : delta.y() * zoomPointsPerLine;
    return std::exp(zoomPerPoint * points);
}

QPointF ScrollStep::pointDelta(double pointsPerLine) const
{
    return isPrecise ? delta : delta * pointsPerLine;
}

std::optional<ScrollStep> readScroll(const QWheelEvent& event)
{
    ScrollStep step;
    step.modifiers = event.modifiers();
    step.position = event.position();
    const QPoint pixels = event.pixelDelta();
    const QPoint angle = event.angleDelta();
    const bool touchpad = event.device() && event.device()->type() == QInputDevice::DeviceType::TouchPad;
    if (!pixels.isNull()) {
        step.delta = QPointF(pixels);
        step.isPrecise = true;
    } else if (!angle.isNull()) {
        const QPointF lines = QPointF(angle) / angleUnitsPerLine;
        // A touchpad without pixel deltas still moves in fine steps: they count as points.
        step.isPrecise = touchpad;
        step.delta = touchpad ? lines * zoomPointsPerLine : lines;
    } else {
        return std::nullopt;
    }
    return step;
}

bool hasExactModifiers(Qt::KeyboardModifiers pressed, Qt::KeyboardModifiers required)
{
    constexpr Qt::KeyboardModifiers counted =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;
    return (pressed & counted) == (required & counted);
}

std::optional<PinchStep> readPinch(const QNativeGestureEvent& event)
{
    if (event.gestureType() != Qt::ZoomNativeGesture || !std::isfinite(event.value()))
        return std::nullopt;
    return PinchStep{event.value(), event.position()};
}

} // namespace pal
