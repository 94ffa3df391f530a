#include "features/zoomcursor/zoom/ApplyZoomMotionBlur.h"

#include "imageops/MotionBlur.h"

#include <cmath>

namespace pal {
namespace {

// The blur filter runs shorter than the effect's radius.
constexpr double filterRadiusShare = 0.7;

bool isFinite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

QImage applyZoomMotionBlur(const QImage& image, double radius, double angle, const QRectF& rect, QImage reuse)
{
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(angle) || rect.isEmpty() || !isFinite(rect)
        || image.isNull())
        return image;
    return imageops::motionBlur(image, radius * filterRadiusShare, angle, imageops::EdgeMode::clamp,
                                rect.toAlignedRect(), std::move(reuse));
}

} // namespace pal
