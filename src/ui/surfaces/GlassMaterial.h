#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QRegion>

class QPainter;
class QWidget;

namespace pal {

// The translucent material that glass surfaces are made of: a blurred, slightly darkened
// picture of what lies behind the surface in its window — the window's own painting, every
// ancestor's and everything stacked beneath the surface or beneath one of its ancestors,
// exactly as the window shows it without the surface. A top-level surface cannot see the
// desktop behind it, so it gets an opaque fill of the material's usual dark tone instead.
//
// The blurred picture is kept between repaints. A repaint compares what lies behind the
// repainted part with the kept picture and blurs again only when it changed, so a control
// repainting on the surface costs a small comparison, not a blur of the whole surface.
class GlassMaterial {
public:
    // The fill used where nothing behind the surface can be seen.
    static QColor fallbackFill();

    // Paints the material of `surface` into `shape` (in the surface's own coordinates);
    // `repainted` is the part of the surface being painted now.
    void paint(QPainter& painter, const QWidget& surface, const QPainterPath& shape, const QRegion& repainted);

    // Paints what lies behind `surface` in `area` (surface coordinates), unblurred, at the
    // area's place in the painter's coordinates.
    static void paintBehind(QPainter& painter, const QWidget& surface, const QRect& area);

    // How many times the material has blurred what lies behind it.
    int blurCount() const { return blurs_; }

private:
    struct Key {
        const QWidget* window = nullptr;
        QPoint origin;  // the material's area in window coordinates
        QSize size;
        qreal ratio = 0;
        bool operator==(const Key&) const = default;
    };

    enum class Refresh { kept, rebuilt, changedInPart };
    Refresh refresh(const QWidget& surface, const QRect& area, const QRegion& repainted, qreal ratio);

    Key key_;
    QRect area_;
    QImage behind_;
    QImage blurred_;
    int blurs_ = 0;
};

}  // namespace pal
