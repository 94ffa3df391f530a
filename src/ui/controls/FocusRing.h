#pragma once

#include <QRectF>

#include <functional>

class QWidget;

namespace pal {

// The outline a control's focus ring follows: a rounded rectangle in the control's coordinates.
struct FocusRingShape {
    QRectF rect;
    qreal radius = 0;
    bool operator==(const FocusRingShape&) const = default;
};

inline constexpr qreal focusRingGap = 2;
inline constexpr qreal focusRingWidth = 2;

// Gives `control` the kit's one focus ring: an accent outline drawn just outside `shape`, shown
// while the control holds focus that the keyboard gave it (Tab, a shortcut, or coming back to
// a window or from a menu after the keyboard was last used there). A press of the pointer on
// the control takes the ring away. The shape is asked again whenever the control repaints.
void enableFocusRing(QWidget& control, std::function<FocusRingShape()> shape);

// Whether `control` shows the focus ring now.
bool showsFocusRing(const QWidget& control);
// Whether `control` holds the focus and its window's focus last moved by the keyboard (Tab, a
// shortcut), not by a press of the pointer: the focus a ring is shown for.
bool hasKeyboardFocus(const QWidget& control);

}  // namespace pal
