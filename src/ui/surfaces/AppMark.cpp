#include "ui/surfaces/AppMark.h"

#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pal {

void paintAppMark(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QPainterPath tile;
    tile.addRoundedRect(square, side * 0.24, side * 0.24);
    painter.fillPath(tile, Theme::accentGradient(square));
    // A faint light along the top edge, as on the kit's glass.
    QLinearGradient sheen(square.topLeft(), square.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22));
    sheen.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.0));
    painter.fillPath(tile, sheen);
    const QPointF centre = square.center();
    painter.setPen(QPen(Qt::white, side * 0.07));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, side * 0.27, side * 0.27);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, side * 0.13, side * 0.13);
    painter.restore();
}

AppMark::AppMark(qreal size, QWidget* parent) : QWidget(parent)
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Pallastrome"));
}

void AppMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAppMark(painter, QRectF(rect()));
}

} // namespace pal
