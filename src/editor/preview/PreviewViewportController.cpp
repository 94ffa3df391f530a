#include "editor/preview/PreviewViewportController.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double wheelLinePoints = 12;
constexpr double zoomPerPoint = 0.01;
constexpr double smallestPinchFactor = 0.05;

// Where the scaled picture is larger than the viewport its edges never come inside it; where it is
// not, that axis is centred.
double clampedFocusAxis(double focus, double content, double viewport)
{
    if (!(viewport < content))
        return 0.5;
    const double margin = viewport * 0.5 / content;
    return std::min(1 - margin, std::max(margin, focus));
}

QPointF clampedViewportFocus(QPointF focus, double width, double height, const QRectF& viewport)
{
    return {clampedFocusAxis(focus.x(), width, viewport.width()),
            clampedFocusAxis(focus.y(), height, viewport.height())};
}

double unitAxis(double value)
{
    if (!(value > 0)) // NaN too
        return 0;
    return std::min(value, 1.0);
}

QPointF unitPointIn(QPointF point, const QRectF& frame)
{
    if (!(frame.width() > 0) || !(frame.height() > 0))
        return {0.5, 0.5};
    return {unitAxis((point.x() - frame.left()) / frame.width()), unitAxis((point.y() - frame.top()) / frame.height())};
}

QPointF clampedInto(QPointF point, const QRectF& rect)
{
    return {std::clamp(point.x(), rect.left(), std::max(rect.left(), rect.right())),
            std::clamp(point.y(), rect.top(), std::max(rect.top(), rect.bottom()))};
}

} // namespace

PreviewViewportController::PreviewViewportController(QObject* parent)
    : QObject(parent)
{
}

void PreviewViewportController::setScale(double scale)
{
    m_scale = scale;
    emit scaleChanged(scale);
}

void PreviewViewportController::setFocus(QPointF focus)
{
    m_focus = focus;
    emit focusChanged(focus);
}

QRectF PreviewViewportController::displayedContentFrame(const QRectF& content, const QRectF& viewport) const
{
    if (!isZoomed())
        return content;
    const double w = content.width() * m_scale;
    const double h = content.height() * m_scale;
    const QPointF f = clampedViewportFocus(m_focus, w, h, viewport);
    return {viewport.center().x() - w * f.x(), viewport.center().y() - h * f.y(), w, h};
}

void PreviewViewportController::applyAnchoredScale(double scale, QPointF source, QPointF anchor, const QRectF& content,
                                                   const QRectF& viewport)
{
    const double s = std::min(std::max(scale, minimumScale), maximumScale);
    setScale(s);
    if (!isZoomedScale(s)) {
        setFocus({0.5, 0.5});
        return;
    }
    const double w = content.width() * s;
    const double h = content.height() * s;
    if (!(w > 0) || !(h > 0)) {
        setFocus({0.5, 0.5});
        return;
    }
    // The focus that puts `source` exactly under `anchor`; the picture's edges win near them.
    const QPointF wanted((viewport.center().x() - anchor.x()) / w + source.x(),
                         (viewport.center().y() - anchor.y()) / h + source.y());
    setFocus(clampedViewportFocus(wanted, w, h, viewport));
}

void PreviewViewportController::magnify(ViewportMagnificationPhase phase, double magnification, QPointF location,
                                        const QRectF& content, const QRectF& viewport)
{
    if (phase == ViewportMagnificationPhase::began || !m_isMagnifying) {
        m_isMagnifying = true;
        m_magnificationStartScale = m_scale;
        const QRectF displayed = displayedContentFrame(content, viewport);
        m_pinchAnchorViewport = clampedInto(location, viewport);
        m_pinchAnchorSource = unitPointIn(m_pinchAnchorViewport, displayed);
    }
    const double factor = std::isnan(magnification) ? smallestPinchFactor
                                                    : std::max(1 + magnification, smallestPinchFactor);
    applyAnchoredScale(factor * m_magnificationStartScale, m_pinchAnchorSource, m_pinchAnchorViewport, content,
                       viewport);
    if (phase == ViewportMagnificationPhase::ended) {
        m_isMagnifying = false;
        m_magnificationStartScale = m_scale;
    }
}

void PreviewViewportController::scrollZoom(double delta, bool precise, QPointF location, const QRectF& content,
                                           const QRectF& viewport)
{
    if (!std::isfinite(delta))
        return;
    const QRectF displayed = displayedContentFrame(content, viewport);
    const QPointF anchor = clampedInto(location, viewport);
    const double points = precise ? delta : delta * wheelLinePoints;
    applyAnchoredScale(m_scale * std::exp(points * zoomPerPoint), unitPointIn(anchor, displayed), anchor, content,
                       viewport);
}

void PreviewViewportController::pan(QSizeF movement, const QRectF& displayed, const QRectF& viewport)
{
    if (!isZoomed() || !(displayed.width() > 0) || !(displayed.height() > 0))
        return;
    if (!std::isfinite(movement.width()) || !std::isfinite(movement.height()))
        return;
    const QPointF wanted(m_focus.x() - movement.width() / displayed.width(),
                         m_focus.y() - movement.height() / displayed.height());
    setFocus(clampedViewportFocus(wanted, displayed.width(), displayed.height(), viewport));
}

} // namespace pal
