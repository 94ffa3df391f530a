#include "ui/surfaces/GlassMaterial.h"

#include "ui/surfaces/Blur.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace pal::GlassMaterial {
namespace {

constexpr qreal materialBlurSigmaPixels = 12.0;
// The material darkens what it shows a little, so text on it stays readable.
constexpr qreal materialWashOpacity = 0.3;

QImage snapshotBehind(const QWidget& surface, const QRect& area, qreal ratio)
{
    QImage image((area.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(fallbackFill());
    QWidget* parent = surface.parentWidget();
    if (!parent)
        return image;
    const QRect inParent = area.translated(surface.pos());
    QPainter painter(&image);
    // The parent alone, then every sibling stacked below the surface, as they would show.
    parent->render(&painter, QPoint(), QRegion(inParent), QWidget::DrawWindowBackground);
    for (QObject* child : parent->children()) {
        if (child == &surface)
            break;
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling || sibling->isHidden() || sibling->isWindow())
            continue;
        const QRect overlap = sibling->geometry().intersected(inParent);
        if (overlap.isEmpty())
            continue;
        sibling->render(&painter, overlap.topLeft() - inParent.topLeft(),
                        QRegion(overlap.translated(-sibling->pos())),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
}

}  // namespace

QColor fallbackFill()
{
    return QColor(31, 32, 37);
}

void paint(QPainter& painter, const QWidget& surface, const QPainterPath& shape)
{
    if (shape.isEmpty())
        return;
    const QRect area = shape.boundingRect().toAlignedRect().intersected(surface.rect());
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    if (surface.parentWidget()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage blurred = gaussianBlurred(snapshotBehind(surface, area, ratio), materialBlurSigmaPixels * ratio,
                                         BlurEdge::clamp);
        blurred.setDevicePixelRatio(ratio);
        painter.drawImage(area.topLeft(), blurred);
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, materialWashOpacity));
    } else {
        painter.fillPath(shape, fallbackFill());
    }
    painter.restore();
}

}  // namespace pal::GlassMaterial
