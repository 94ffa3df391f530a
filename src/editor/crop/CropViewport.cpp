#include "editor/crop/CropViewport.h"

#include <algorithm>
#include <cmath>

namespace pal {

QPointF CropViewport::clampedFocus(QPointF focus) const
{
    // Keeps the zoomed picture over the middle of the view.
    const double margin = 0.5 / m_scale;
    return {std::clamp(focus.x(), margin, 1 - margin), std::clamp(focus.y(), margin, 1 - margin)};
}

QRectF CropViewport::displayedContentFrame(const QRectF& content, const QRectF& viewport) const
{
    if (!isZoomed())
        return content;
    const QSizeF size = content.size() * m_scale;
    const QPointF focus = clampedFocus(m_focus);
    const QPointF centre = viewport.center();
    return {centre.x() - focus.x() * size.width(), centre.y() - focus.y() * size.height(), size.width(), size.height()};
}

void CropViewport::zoom(double factor, QPointF location, const QRectF& content, const QRectF& viewport)
{
    if (!(factor > 0) || !std::isfinite(factor) || content.isEmpty())
        return;
    const QRectF before = displayedContentFrame(content, viewport);
    const QPointF unit((location.x() - before.x()) / before.width(), (location.y() - before.y()) / before.height());
    m_scale = std::clamp(m_scale * factor, minimumScale, maximumScale);
    const QSizeF size = content.size() * m_scale;
    const QPointF topLeft(location.x() - unit.x() * size.width(), location.y() - unit.y() * size.height());
    const QPointF centre = viewport.center();
    m_focus = clampedFocus({(centre.x() - topLeft.x()) / size.width(), (centre.y() - topLeft.y()) / size.height()});
    if (!isZoomed())
        m_focus = {0.5, 0.5};
}

void CropViewport::pan(QPointF delta, const QRectF& content, const QRectF&)
{
    if (!isZoomed() || content.isEmpty())
        return;
    const QSizeF size = content.size() * m_scale;
    m_focus = clampedFocus({m_focus.x() - delta.x() / size.width(), m_focus.y() - delta.y() / size.height()});
}

} // namespace pal
