#include "ui/guides/SmartGuideOverlay.h"

#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace pal {
namespace {

constexpr qreal tickHalfLength = 4;
constexpr qreal haloWidth = 3;
constexpr qreal lineWidth = 1;
constexpr qreal miterLimit = 10;

QPen guidePen(const QColor& colour, qreal width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setMiterLimit(miterLimit);
    return pen;
}

}  // namespace

QPainterPath smartGuidePath(const SmartGuideEngine::Guide& guide, const QSizeF& size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const bool vertical = guide.axis == SmartGuideEngine::Axis::vertical;
    // At least 1 first, then at most one point short of the far edge.
    const qreal p = std::min(std::max(guide.position, 1.0), (vertical ? w : h) - 1);
    QPainterPath path;
    if (vertical) {
        path.moveTo(p, 0);
        path.lineTo(p, h);
        path.moveTo(p - tickHalfLength, 1);
        path.lineTo(p + tickHalfLength, 1);
        path.moveTo(p - tickHalfLength, h - 1);
        path.lineTo(p + tickHalfLength, h - 1);
    } else {
        path.moveTo(0, p);
        path.lineTo(w, p);
        path.moveTo(1, p - tickHalfLength);
        path.lineTo(1, p + tickHalfLength);
        path.moveTo(w - 1, p - tickHalfLength);
        path.lineTo(w - 1, p + tickHalfLength);
    }
    return path;
}

SmartGuideOverlay::SmartGuideOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void SmartGuideOverlay::setGuides(std::vector<SmartGuideEngine::Guide> guides)
{
    if (guides == guides_)
        return;
    guides_ = std::move(guides);
    update();
}

void SmartGuideOverlay::paintEvent(QPaintEvent*)
{
    if (guides_.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const SmartGuideEngine::Guide& guide : guides_) {
        const QPainterPath path = smartGuidePath(guide, size());
        painter.setPen(guidePen(QColor::fromRgbF(0, 0, 0, 0.62f), haloWidth));
        painter.drawPath(path);
        painter.setPen(guidePen(Theme::withOpacity(Theme::accentSoft(), 0.95), lineWidth));
        painter.drawPath(path);
    }
}

}  // namespace pal
