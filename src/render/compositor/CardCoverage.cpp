#include "render/compositor/CardCoverage.h"

#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>

namespace pal::compositor_detail {
namespace {

// Whether a point lies inside a convex quadrilateral (corners in order, either winding).
bool insideConvex(const std::array<QPointF, 4>& quad, QPointF p)
{
    int sign = 0;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        const QPointF a = quad[i];
        const QPointF b = quad[(i + 1) % quad.size()];
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign)
                return false;
            sign = s;
        }
    }
    return true;
}

} // namespace

QRect cardPixels(const QRectF& card)
{
    return QRect(qRound(card.x()), qRound(card.y()), qRound(card.width()), qRound(card.height()));
}

bool madeForCard(const QImage& screen, const CropRegion& crop, const QRectF& card)
{
    return crop.clamped() == CropRegion::fullFrame() && screen.size() == cardPixels(card).size();
}

bool cropFillsCard(const QImage& screen, const CropRegion& crop, const QRectF& card)
{
    constexpr double roundingShare = 1e-9;
    if (madeForCard(screen, crop, card))
        return true;
    const CropRegion k = crop.clamped();
    return k.height * screen.height() * card.width() >= card.height() * k.width * screen.width() * (1 - roundingShare);
}

bool knownOpaque(const QImage& screen, bool saidOpaque)
{
    return saidOpaque || !screen.hasAlphaChannel();
}

bool coversCard(const QImage& screen, bool saidOpaque, const CropRegion& crop, const QRectF& card)
{
    return knownOpaque(screen, saidOpaque) && cropFillsCard(screen, crop, card);
}

QRect coveredByMappedRect(const QRectF& rect, double radius, const QTransform& map)
{
    const double inset = std::max(radius, 0.0) + 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    if (inner.isEmpty())
        return {};
    const std::array<QPointF, 4> quad{map.map(inner.topLeft()), map.map(inner.topRight()),
                                      map.map(inner.bottomRight()), map.map(inner.bottomLeft())};
    const double left = std::max(quad[0].x(), quad[3].x());
    const double right = std::min(quad[1].x(), quad[2].x());
    const double top = std::max(quad[0].y(), quad[1].y());
    const double bottom = std::min(quad[2].y(), quad[3].y());
    const QRect box(QPoint(int(std::ceil(left)), int(std::ceil(top))),
                    QPoint(int(std::floor(right)) - 1, int(std::floor(bottom)) - 1));
    if (box.isEmpty())
        return {};
    for (const QPointF corner : {QPointF(box.topLeft()), QPointF(box.topRight() + QPoint(1, 0)),
                                 QPointF(box.bottomRight() + QPoint(1, 1)), QPointF(box.bottomLeft() + QPoint(0, 1))})
        if (!insideConvex(quad, corner))
            return {};
    return box;
}

bool inFront(const QRectF& rect, const QTransform& map)
{
    for (const QPointF c : {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()})
        if (!(map.m13() * c.x() + map.m23() * c.y() + map.m33() > 0))
            return false;
    return true;
}

} // namespace pal::compositor_detail
