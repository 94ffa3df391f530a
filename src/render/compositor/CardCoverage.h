#pragma once
// Which canvas pixels the screen card is sure to paint over, so that the compositor may leave
// out what lies under them.

#include "project/CropRegion.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

namespace pal::compositor_detail {

// The whole pixels a card covers when its picture is drawn pixel for pixel: its rect, rounded.
QRect cardPixels(const QRectF& card);

// Whether the picture shows the whole recording at the card's size in whole pixels, as a reader
// delivers it when asked for that size: it is then copied onto those pixels instead of resampled,
// the card snapped to whole pixels by less than one.
bool madeForCard(const QImage& screen, const CropRegion& crop, const QRectF& card);

// Whether the flat card of this picture covers its whole rect: the picture has no alpha and the
// crop, scaled to the card's width, is at least as tall as the card (a card fitted to the crop's
// own aspect ratio counts, whatever the rounding of its size).
bool cropFillsCard(const QImage& screen, const CropRegion& crop, const QRectF& card);

// Whether a picture is opaque without a look at its pixels: its format has no alpha, or its reader
// says its movie has none.
bool knownOpaque(const QImage& screen, bool saidOpaque);

bool coversCard(const QImage& screen, bool saidOpaque, const CropRegion& crop, const QRectF& card);

// The largest upright rect of whole pixels that the rect, inset by its rounding and mapped, is
// sure to cover; empty when the mapped shape is turned too far to tell.
QRect coveredByMappedRect(const QRectF& rect, double radius, const QTransform& map);

// Whether every corner of the rect maps in front of the eye.
bool inFront(const QRectF& rect, const QTransform& map);

} // namespace pal::compositor_detail
