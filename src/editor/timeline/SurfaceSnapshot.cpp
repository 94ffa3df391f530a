#include "editor/timeline/SurfaceSnapshot.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace pal::timeline {

SurfaceSnapshot::SurfaceSnapshot(QWidget& surface)
    : QObject(&surface)
    , m_surface(surface)
{
    surface.installEventFilter(this);
    watchWindow();
}

void SurfaceSnapshot::serve(QWidget& child)
{
    child.setAttribute(Qt::WA_OpaquePaintEvent);
}

void SurfaceSnapshot::watchWindow()
{
    QWidget* window = m_surface.window();
    if (window == m_window)
        return;
    if (m_window && m_window != &m_surface)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_window != &m_surface)
        m_window->installEventFilter(this);
}

bool SurfaceSnapshot::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == &m_surface)
            watchWindow();
        m_valid = false;
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        m_valid = false;
        break;
    default:
        break;
    }
    return false;
}

void SurfaceSnapshot::paintUnder(QPainter& painter, const QWidget& child, const QRect& rect)
{
    const qreal ratio = m_surface.devicePixelRatioF();
    const QSize pixels(int(std::ceil(m_surface.width() * ratio)), int(std::ceil(m_surface.height() * ratio)));
    if (!m_valid || m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        // The surface's own painting alone, without its children.
        m_surface.render(&m_picture, QPoint(), QRegion(m_surface.rect()), QWidget::RenderFlags());
        m_valid = true;
        ++m_renders;
    }
    const QPoint offset = child.mapTo(&m_surface, QPoint(0, 0));
    const QRectF source(QPointF(rect.topLeft() + offset) * ratio, QSizeF(rect.size()) * ratio);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(rect), m_picture, source);
    painter.restore();
}

} // namespace pal::timeline
