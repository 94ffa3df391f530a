#include "ui/surfaces/AmbientBackdrop.h"

#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QRadialGradient>

namespace pal {
namespace {

void paintGlow(QPainter& painter, const QRectF& rect, QPointF unitCentre, qreal radius, const QColor& color)
{
    const QPointF centre(rect.left() + unitCentre.x() * rect.width(), rect.top() + unitCentre.y() * rect.height());
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0.0, color);
    gradient.setColorAt(1.0, Theme::withOpacity(color, 0.0));
    painter.fillRect(rect, gradient);
}

}  // namespace

void paintAmbientBackdrop(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, Theme::backdrop());
    paintGlow(painter, rect, {0.12, 0.0}, 620, Theme::withOpacity(Theme::accentHighlight(), 0.1));
    paintGlow(painter, rect, {0.92, 1.0}, 720, Theme::withOpacity(Theme::accent(), 0.13));
}

AmbientBackdrop::AmbientBackdrop(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AmbientBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAmbientBackdrop(painter, rect());
}

}  // namespace pal
