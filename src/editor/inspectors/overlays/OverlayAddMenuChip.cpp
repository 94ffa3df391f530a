#include "editor/inspectors/overlays/OverlayAddMenuChip.h"

#include "editor/inspectors/overlays/OverlayInspectorParts.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace pal {

OverlayAddMenuChip::OverlayAddMenuChip(QMenu* menu, QWidget* parent) : QAbstractButton(parent), m_menu(menu)
{
    setText(QStringLiteral("Add"));
    setAccessibleName(QStringLiteral("Add"));
    setToolTip(QStringLiteral("Add an overlay"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height() + 4))); });
}

QSize OverlayAddMenuChip::sizeHint() const
{
    const QFontMetricsF metrics(font11());
    return {int(std::ceil(9 + 10 + 5 + metrics.horizontalAdvance(text()) + 5 + 8 + 9)), 26};
}

void OverlayAddMenuChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 0);
    const QColor ink = QColor::fromRgbF(1, 1, 1, 0.96);
    const qreal ratio = devicePixelRatioF();
    qreal x = 9;
    painter.drawPixmap(QPointF(x, (height() - 10) / 2.0), tintedSymbol(QStringLiteral("plus"), 10, ink, ratio));
    x += 10 + 5;
    const QFontMetricsF metrics(font11());
    painter.setFont(font11());
    painter.setPen(ink);
    const qreal textWidth = metrics.horizontalAdvance(text());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth + 5;
    painter.drawPixmap(QPointF(x, (height() - 8) / 2.0),
                       tintedSymbol(QStringLiteral("chevron.down"), 8, overlayinspector::captionColor(), ratio));
    if (hasFocus())
        strokeFocus(painter);
}

QFont OverlayAddMenuChip::font11()
{
    return Theme::font(11, QFont::DemiBold, Theme::FontDesign::rounded);
}

void OverlayAddMenuChip::strokeFocus(QPainter& painter) const
{
    painter.setPen(QPen(Theme::accent(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

} // namespace pal
