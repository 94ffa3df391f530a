#pragma once
// Draws content inside a device frame: the content fills the frame's screen opening, is cut to the
// screen's shape by the mask, and the device picture lies on top. The editor's view and the export
// both draw through paint(), so they show the same thing.
//
// Stand-ins keep the result readable when pictures are missing: without a mask the screen is a
// rounded rectangle (0.06 of its shorter side for a tablet, 0.2 otherwise), without a frame a grey
// outline marks where the device is.

#include "features/decorations/deviceframe/DeviceFrameAssets.h"

#include <QRectF>

#include <functional>

class QPainter;

namespace pal::DeviceFrameRenderer {

// Paints the content into the screen rectangle it is given (in the painter's coordinates).
using ContentPainter = std::function<void(QPainter& painter, const QRectF& screen)>;

// Width / height of the turned frame picture; 1 when its height is not positive.
double frameAspectRatio(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                        DeviceOrientationMode orientation);

// The largest rectangle of the aspect ratio inside `available`, centred in it.
QRectF fittedRect(const QRectF& available, double aspectRatio);

// Where the content goes when the frame picture covers `frame`.
QRectF contentRect(const QRectF& frame, const NormalizedRect& screen);

// Corner radius of the rounded screen that stands in for a missing mask.
double fallbackScreenCornerRadius(DeviceClass family, const QSizeF& screen);

// Corner radius and line width of the outline that stands in for a missing frame picture.
double placeholderCornerRadius(double frameWidth);
double placeholderLineWidth(double frameWidth);

// Draws the framed content covering `frame` exactly (callers fit it with fittedRect first).
void paint(QPainter& painter, const QRectF& frame, const DeviceFrameDefinition& definition,
           const std::optional<std::string>& colorID, DeviceOrientationMode orientation, const ContentPainter& content,
           DeviceFrameImages& images = DeviceFrameImages::shared());

} // namespace pal::DeviceFrameRenderer
