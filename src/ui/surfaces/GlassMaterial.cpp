#include "ui/surfaces/GlassMaterial.h"

#include "ui/surfaces/Blur.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pal {
namespace {

constexpr qreal materialBlurSigmaPixels = 12.0;
// The material darkens what it shows a little, so text on it stays readable.
constexpr qreal materialWashOpacity = 0.3;

// The flags that make `widget` paint on its own what the screen shows of it: a window fills its
// background, any other widget only when it asks to.
QWidget::RenderFlags ownPaintFlags(const QWidget& widget)
{
    const bool fillsBackground = widget.isWindow() && !widget.testAttribute(Qt::WA_TranslucentBackground)
                                 && !widget.testAttribute(Qt::WA_NoSystemBackground);
    return fillsBackground ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags();
}

// Paints what lies behind `surface` in `area` (surface coordinates) with the painter's origin at
// the area's top-left corner: from the window down, each ancestor's own painting and then its
// children stacked below the branch that leads to the surface. The surface, its children and
// everything stacked above them are left out.
void renderBehind(QPainter& painter, const QWidget& surface, const QRect& area)
{
    std::vector<const QWidget*> chain;
    for (const QWidget* w = &surface; w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.push_back(w);
    // chain: surface, parent, ..., window
    for (std::size_t level = chain.size() - 1; level > 0; --level) {
        auto* ancestor = const_cast<QWidget*>(chain[level]);
        const QWidget* branch = chain[level - 1];
        const QRect inAncestor(surface.mapTo(ancestor, area.topLeft()), area.size());
        ancestor->render(&painter, QPoint(), QRegion(inAncestor), ownPaintFlags(*ancestor));
        for (QObject* child : ancestor->children()) {
            if (child == branch)
                break;
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling || sibling->isHidden() || sibling->isWindow())
                continue;
            const QRect overlap = sibling->geometry().intersected(inAncestor);
            if (overlap.isEmpty())
                continue;
            sibling->render(&painter, overlap.topLeft() - inAncestor.topLeft(),
                            QRegion(overlap.translated(-sibling->pos())), QWidget::DrawChildren);
        }
    }
}

QImage pictureBehind(const QWidget& surface, const QRect& area, qreal ratio)
{
    QImage image(QSize(qRound(area.width() * ratio), qRound(area.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(GlassMaterial::fallbackFill());
    QPainter painter(&image);
    renderBehind(painter, surface, area);
    return image;
}

// Painting a part of what lies behind on its own can round a gradient's pixel a level the other
// way than painting the whole did; a difference that small is noise, not a change to blur again for.
constexpr int unchangedLevels = 1;

bool differsFrom(const uchar* kept, const uchar* fresh, int length)
{
    if (std::memcmp(kept, fresh, static_cast<std::size_t>(length)) == 0)
        return false;
    for (int i = 0; i < length; ++i)
        if (std::abs(int(kept[i]) - int(fresh[i])) > unchangedLevels)
            return true;
    return false;
}

// Copies `part` over `into` at `at` (device pixels) when it differs from what `into` holds there
// beyond rounding noise; reports whether it did. `into` stays exactly what was blurred last, so
// small changes that add up are still seen once they do.
bool copyIfChanged(QImage& into, const QImage& part, QPoint at)
{
    const int width = std::min(part.width(), into.width() - at.x());
    if (width <= 0 || at.x() < 0)
        return false;
    const int length = width * 4;
    const int firstRow = std::max(0, -at.y());
    const int endRow = std::min(part.height(), into.height() - at.y());
    bool changed = false;
    for (int y = firstRow; y < endRow && !changed; ++y)
        changed = differsFrom(into.constScanLine(at.y() + y) + at.x() * 4, part.constScanLine(y), length);
    if (!changed)
        return false;
    for (int y = firstRow; y < endRow; ++y)
        std::memcpy(into.scanLine(at.y() + y) + at.x() * 4, part.constScanLine(y), static_cast<std::size_t>(length));
    return true;
}

}  // namespace

QColor GlassMaterial::fallbackFill()
{
    return QColor(31, 32, 37);
}

GlassMaterial::Refresh GlassMaterial::refresh(const QWidget& surface, const QRect& area, const QRegion& repainted,
                                              qreal ratio)
{
    const Key key{surface.window(), surface.mapTo(surface.window(), area.topLeft()), area.size(), ratio};
    Refresh result = Refresh::kept;
    if (key != key_ || behind_.isNull()) {
        key_ = key;
        area_ = area;
        behind_ = pictureBehind(surface, area, ratio);
        result = Refresh::rebuilt;
    } else {
        // Only the repainted part can have changed behind the surface: whatever changes behind
        // it repaints the surface there too.
        const QRect part = repainted.boundingRect().intersected(area);
        if (!part.isEmpty()) {
            const QImage fresh = pictureBehind(surface, part, ratio);
            const QPoint at = ((part.topLeft() - area.topLeft()) * ratio);
            if (copyIfChanged(behind_, fresh, at))
                result = Refresh::changedInPart;
        }
    }
    if (result == Refresh::kept)
        return result;
    blurred_ = gaussianBlurred(behind_, materialBlurSigmaPixels * ratio, BlurEdge::clamp);
    blurred_.setDevicePixelRatio(ratio);
    ++blurs_;
    return result;
}

void GlassMaterial::paint(QPainter& painter, const QWidget& surface, const QPainterPath& shape,
                          const QRegion& repainted)
{
    if (shape.isEmpty())
        return;
    const QRect area = shape.boundingRect().toAlignedRect().intersected(surface.rect());
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    if (surface.parentWidget() && !surface.isWindow()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // A change behind spreads through the blur beyond the part that repaints now.
        if (refresh(surface, area, repainted, ratio) == Refresh::changedInPart && !repainted.contains(area))
            const_cast<QWidget&>(surface).update(area);
        painter.drawImage(area.topLeft(), blurred_);
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, materialWashOpacity));
    } else {
        painter.fillPath(shape, fallbackFill());
    }
    painter.restore();
}

void GlassMaterial::paintBehind(QPainter& painter, const QWidget& surface, const QRect& area)
{
    if (area.isEmpty())
        return;
    painter.save();
    painter.translate(area.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), area.size()), Qt::IntersectClip);
    renderBehind(painter, surface, area);
    painter.restore();
}

}  // namespace pal
