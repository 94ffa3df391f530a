#include "render/compositor/SoftShadow.h"

#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageCache.h"
#include "imageops/ColorOps.h"
#include "imageops/GaussianBlur.h"
#include "ui/surfaces/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <deque>
#include <cmath>

namespace pal {
namespace {

// Grid cells per deviation on the coarse grid; below two the bilinear return shows facets.
constexpr double cellsPerSigma = 2.0;
constexpr int maxGridFactor = 32;
// Beyond four deviations a Gaussian adds less than one 8-bit step.
constexpr double reachSigmas = 4.0;
// Shadows of 4K cards are about 30 MB; a handful of distinct cards and bubbles fit.
constexpr qint64 shadowCacheBudgetBytes = 192LL << 20;
// Larger shadows would be pictures no canvas needs.
constexpr double maxShadowSide = 16384;
// Shadows asked for once are remembered by key this many deep: one asked for again is cached.
constexpr std::size_t recentMissesKept = 8;

ImageCache& shadowCache()
{
    static ImageCache cache(shadowCacheBudgetBytes);
    return cache;
}

QString keyNumber(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

void SoftShadow::draw(QPainter& painter) const
{
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (target.size() == QSizeF(image.size()) && target.topLeft() == target.topLeft().toPoint()
        && painter.transform().isIdentity())
        painter.drawImage(target.topLeft().toPoint(), image);
    else
        painter.drawImage(target, image);
    painter.restore();
}

std::optional<SoftShadow> silhouetteShadow(const QRectF& bounds, const ShadowLook& look,
                                           const std::function<void(QPainter&)>& paintShape)
{
    if (bounds.isEmpty() || !(look.opacity > 0) || !(look.sigma >= 0) || !std::isfinite(look.sigma)
        || !std::isfinite(look.offset) || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return std::nullopt;
    const int factor = std::clamp(int(std::floor(look.sigma / cellsPerSigma)), 1, maxGridFactor);
    const double margin = std::ceil(reachSigmas * look.sigma) + factor;
    const QRectF grown = bounds.adjusted(-margin, -margin, margin, margin);
    if (grown.width() > maxShadowSide || grown.height() > maxShadowSide)
        return std::nullopt;
    const QPointF origin(std::floor(grown.left()), std::floor(grown.top()));
    const QSize cells(int(std::ceil((grown.right() - origin.x()) / factor)),
                      int(std::ceil((grown.bottom() - origin.y()) / factor)));
    QImage mask = makeImage(cells);
    if (mask.isNull())
        return std::nullopt;
    {
        QPainter p(&mask);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.scale(1.0 / factor, 1.0 / factor);
        p.translate(-origin);
        paintShape(p);
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), Qt::black);
    }
    QImage blurred = imageops::gaussianBlur(mask, look.sigma / factor, imageops::EdgeMode::transparent);
    imageops::multiplyAlpha(blurred, std::min(look.opacity, 1.0));
    const QRectF target(origin.x(), origin.y() + look.offset, double(cells.width()) * factor,
                        double(cells.height()) * factor);
    return SoftShadow{std::move(blurred), target};
}

std::optional<SoftShadow> coarseRoundedRectShadow(const QRectF& rect, double radius, const ShadowLook& look)
{
    if (rect.isEmpty() || !std::isfinite(rect.x()) || !std::isfinite(rect.y()))
        return std::nullopt;
    return silhouetteShadow(rect, look, [&](QPainter& p) {
        if (radius > 0.5)
            p.fillPath(Shapes::roundedRect(rect, radius), Qt::black);
        else
            p.fillRect(rect, Qt::black);
    });
}

std::optional<SoftShadow> roundedRectShadow(const QRectF& rect, double radius, const ShadowLook& look, ShadowReuse reuse)
{
    if (rect.isEmpty() || !std::isfinite(rect.x()) || !std::isfinite(rect.y()))
        return std::nullopt;
    // The shadow is made for the rect moved by whole pixels to near the origin, and moved back.
    const QPointF whole(std::floor(rect.x()), std::floor(rect.y()));
    const QRectF local(rect.topLeft() - whole, rect.size());
    const QString key = QStringLiteral("rect|") + keyNumber(local.x()) + u'|' + keyNumber(local.y()) + u'|'
                        + keyNumber(local.width()) + u'|' + keyNumber(local.height()) + u'|' + keyNumber(radius) + u'|'
                        + keyNumber(look.sigma) + u'|' + keyNumber(look.offset) + u'|' + keyNumber(look.opacity);
    std::optional<QImage> full = shadowCache().find(key);
    if (!full) {
        const auto coarse = coarseRoundedRectShadow(local, radius, look);
        if (!coarse)
            return std::nullopt;
        const QPoint corner(int(std::floor(coarse->target.left())), int(std::floor(coarse->target.top())));
        const QSize size(int(std::ceil(coarse->target.right())) - corner.x(),
                         int(std::ceil(coarse->target.bottom())) - corner.y());
        // A rect that moves by fractions of a pixel asks for a new shadow every frame: it is drawn
        // in this thread's scratch picture, whose memory stays, and only a shadow asked for again
        // soon after is kept.
        thread_local QImage scratch;
        thread_local std::deque<QString> recentlyMissed;
        const bool once = reuse == ShadowReuse::once;
        const bool again = !once && std::ranges::find(recentlyMissed, key) != recentlyMissed.end();
        const bool inScratch = !once && !again;
        if (inScratch) {
            recentlyMissed.push_back(key);
            if (recentlyMissed.size() > recentMissesKept)
                recentlyMissed.pop_front();
        }
        QImage image;
        if (inScratch && scratch.size() == size && !scratch.isNull()) {
            image = std::move(scratch);
            image.fill(Qt::transparent);
        } else {
            image = makeImage(size);
        }
        if (image.isNull())
            return std::nullopt;
        {
            QPainter p(&image);
            p.translate(-corner);
            coarse->draw(p);
        }
        image.setOffset(corner);
        if (again)
            shadowCache().insert(key, image);
        else if (inScratch)
            scratch = image;
        full = std::move(image);
    }
    return SoftShadow{*full, QRectF(whole + QPointF(full->offset()), QSizeF(full->size()))};
}

} // namespace pal
