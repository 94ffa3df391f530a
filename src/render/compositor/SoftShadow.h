#pragma once
// Soft drop shadows under the screen card and the camera bubbles: a shape's coverage in black at an
// opacity, blurred (the radius is the standard deviation) and moved down. A blurred edge holds no
// detail finer than its deviation, so shadows are made on a grid coarser than the canvas (at least
// two grid cells to a deviation) and scaled back up, which makes them cheap however wide.

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace pal {

struct ShadowLook {
    double sigma = 0;   // canvas pixels
    double offset = 0;  // canvas pixels, downward
    double opacity = 0; // 0...1

    bool operator==(const ShadowLook&) const = default;
};

struct SoftShadow {
    QImage image;  // black, premultiplied
    QRectF target; // where the image lies on the canvas

    // Draws the image over its target, smoothly scaled.
    void draw(QPainter& painter) const;
};

// The shadow of what `paintShape` draws (in canvas pixels) inside `bounds`; nothing for an empty
// bounds, an opacity of 0 or less, or a deviation that is not a number.
std::optional<SoftShadow> silhouetteShadow(const QRectF& bounds, const ShadowLook& look,
                                           const std::function<void(QPainter&)>& paintShape);

// The shadow of a rounded rectangle (circular corners; square at a radius of 0.5 or less), at the
// canvas's own resolution. Kept in a shared cache by everything but a move by whole pixels.
// A shadow drawn `once` is for a caller that keeps what it drew (the compositor's kept layers): it
// is neither cached nor held in the thread's scratch picture afterwards.
enum class ShadowReuse { later, once };
std::optional<SoftShadow> roundedRectShadow(const QRectF& rect, double radius, const ShadowLook& look,
                                            ShadowReuse reuse = ShadowReuse::later);

// The same shadow left on its coarse grid, for drawing through a scaling transform (a zoom), which
// resamples it anyway: drawn straight through the transform it is resampled once instead of twice,
// and no picture of the rect's size is made or kept. Not cached.
std::optional<SoftShadow> coarseRoundedRectShadow(const QRectF& rect, double radius, const ShadowLook& look);

} // namespace pal
