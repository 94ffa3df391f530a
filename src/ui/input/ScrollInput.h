#pragma once
// Wheel and pinch input as the editor's zoomable views read it. X11 reports a wheel as whole line
// steps (angleDelta, 120 a line) and a touchpad as high-resolution deltas in pixels (pixelDelta),
// or as finer angle steps from a touchpad device; a pinch arrives as a native zoom gesture where
// the X server and Qt support touchpad gestures, and not at all elsewhere. Every view reads the
// events through these functions, so the timeline and the preview scroll and zoom alike under the
// same hand.
//
// Signs: a positive vertical delta is the wheel turned away from the user (or two fingers pushed
// up); it zooms in. The desktop's natural-scrolling setting is left as the desktop applies it.

#include <QPointF>
#include <Qt>

#include <optional>

class QNativeGestureEvent;
class QWheelEvent;

namespace pal {

struct ScrollStep {
    // Lines for a wheel, points for a precise device.
    QPointF delta;
    bool isPrecise = false;
    Qt::KeyboardModifiers modifiers;
    QPointF position; // in the receiving widget

    // The factor a vertical scroll zooms by: e^(0.01 d), with a wheel's line counted as 12 points.
    double zoomFactor() const;
    // The delta in points, a wheel's line counted as `pointsPerLine`.
    QPointF pointDelta(double pointsPerLine) const;
};

// The step of a wheel event; nothing for an event that moves nothing.
std::optional<ScrollStep> readScroll(const QWheelEvent& event);

// Exactly the required ones among Ctrl, Alt, Super and Shift are held (Caps Lock, Num Lock and the
// keypad flag don't count); an empty requirement matches none of the four held.
bool hasExactModifiers(Qt::KeyboardModifiers pressed, Qt::KeyboardModifiers required);

// One step of a pinch: the magnification since the previous step of the same gesture (spreading the
// fingers is positive) and where the fingers are.
struct PinchStep {
    double magnificationDelta = 0;
    QPointF position;
};

// The step of a native zoom gesture (Qt hands each step as the change since the one before it);
// nothing for the gesture's begin and end and for other gestures.
std::optional<PinchStep> readPinch(const QNativeGestureEvent& event);

} // namespace pal
