#include "ui/controls/ElegantScrollBar.h"

#include "ui/surfaces/Shapes.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionSlider>
#include <QTimer>

namespace pal {
namespace {

constexpr qreal hoveredThickness = 6;
constexpr qreal idleThickness = 4;
constexpr qreal endInset = 2;
constexpr qreal hoveredKnobOpacity = 0.48;
constexpr qreal idleKnobOpacity = 0.28;
// The bar's own width across: room for the widest knob and a little air.
constexpr int barThicknessPixels = 10;

}  // namespace

std::optional<QRectF> elegantKnobRect(const QRectF& knob, const QRectF& bounds, bool hovered)
{
    if (!(knob.width() > 0 && knob.height() > 0))
        return std::nullopt;
    const qreal t = hovered ? hoveredThickness : idleThickness;
    const bool vertical = bounds.width() <= bounds.height();
    QRectF pill = vertical ? QRectF(bounds.center().x() - t / 2, knob.y(), t, knob.height())
                           : QRectF(knob.x(), bounds.center().y() - t / 2, knob.width(), t);
    pill = vertical ? pill.adjusted(0, endInset, 0, -endInset) : pill.adjusted(endInset, 0, -endInset, 0);
    if (!(pill.width() > 0 && pill.height() > 0))
        return std::nullopt;
    return pill;
}

ElegantScrollBar::ElegantScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

QSize ElegantScrollBar::sizeHint() const
{
    const QSize base = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(barThicknessPixels, base.height())
                                         : QSize(base.width(), barThicknessPixels);
}

void ElegantScrollBar::enterEvent(QEnterEvent* event)
{
    pointerInside_ = true;
    update();
    QScrollBar::enterEvent(event);
}

void ElegantScrollBar::leaveEvent(QEvent* event)
{
    pointerInside_ = false;
    update();
    QScrollBar::leaveEvent(event);
}

void ElegantScrollBar::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const std::optional<QRectF> pill = elegantKnobRect(knob, rect(), pointerInside_);
    if (!pill)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::capsule(*pill),
                     QColor::fromRgbF(1, 1, 1, static_cast<float>(pointerInside_ ? hoveredKnobOpacity : idleKnobOpacity)));
}

void installElegantScrollBars(QAbstractScrollArea& area)
{
    if (area.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
        && !qobject_cast<ElegantScrollBar*>(area.verticalScrollBar()))
        area.setVerticalScrollBar(new ElegantScrollBar(Qt::Vertical));
    if (area.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
        && !qobject_cast<ElegantScrollBar*>(area.horizontalScrollBar()))
        area.setHorizontalScrollBar(new ElegantScrollBar(Qt::Horizontal));
}

void attachElegantScrollBars(QWidget& content)
{
    QTimer::singleShot(0, &content, [guard = QPointer<QWidget>(&content)] {
        if (!guard)
            return;
        for (QWidget* ancestor = guard->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor)) {
                installElegantScrollBars(*area);
                return;
            }
        }
    });
}

}  // namespace pal
