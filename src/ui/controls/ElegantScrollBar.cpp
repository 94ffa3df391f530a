#include "ui/controls/ElegantScrollBar.h"

#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/Theme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace pal {
namespace {

constexpr qreal hoveredThickness = 6;
constexpr qreal idleThickness = 4;
constexpr qreal endInset = 2;
constexpr qreal hoveredKnobOpacity = 0.48;
constexpr qreal idleKnobOpacity = 0.28;
// The bar's own width across: room for the widest knob and a little air to aim at.
constexpr int barThicknessPixels = 10;
constexpr int shortestKnobPixels = 24;

// The geometry of the bars: the knob may use the whole length (no arrow buttons), and the scroll
// area lays the bars over its content rather than beside it.
class ElegantScrollBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
        case PM_ScrollView_ScrollBarOverlap:
            return barThicknessPixels;
        case PM_ScrollBarSliderMin:
            return shortestKnobPixels;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect all = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? all.width() : all.height();
        const int range = bar->maximum - bar->minimum;
        int knobLength = length;
        if (range > 0) {
            const qint64 share = qint64(length) * bar->pageStep / (qint64(range) + bar->pageStep);
            knobLength = std::clamp(static_cast<int>(share), std::min(shortestKnobPixels, length), length);
        }
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - knobLength, bar->upsideDown);
        const auto along = [&](int from, int size) {
            return horizontal ? QRect(all.left() + from, all.top(), size, all.height())
                              : QRect(all.left(), all.top() + from, all.width(), size);
        };
        QRect part_;
        switch (part) {
        case SC_ScrollBarGroove:
            part_ = all;
            break;
        case SC_ScrollBarSlider:
            part_ = along(start, knobLength);
            break;
        case SC_ScrollBarSubPage:
            part_ = along(0, start);
            break;
        case SC_ScrollBarAddPage:
            part_ = along(start + knobLength, length - start - knobLength);
            break;
        default:
            // No arrow buttons and no first/last buttons.
            return {};
        }
        return visualRect(bar->direction, all, part_);
    }
};

QStyle* elegantScrollBarStyle()
{
    static QPointer<ElegantScrollBarStyle> style;
    if (!style) {
        style = new ElegantScrollBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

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
    , visibility_(new StateAnimator(this, Theme::easeQuick(), 0.0))
{
    setStyle(elegantScrollBarStyle());
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    idle_.setSingleShot(true);
    idle_.setInterval(idleMilliseconds);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (!pointerInside_ && !isSliderDown())
            visibility_->animateTo(0.0);
    });
    connect(this, &QScrollBar::valueChanged, this, &ElegantScrollBar::reveal);
    connect(this, &QScrollBar::rangeChanged, this, &ElegantScrollBar::reveal);
    connect(this, &QScrollBar::sliderPressed, this, &ElegantScrollBar::reveal);
    connect(this, &QScrollBar::sliderReleased, this, &ElegantScrollBar::fadeWhenIdle);
}

qreal ElegantScrollBar::visibility() const
{
    return std::clamp(visibility_->value(), 0.0, 1.0);
}

void ElegantScrollBar::reveal()
{
    // It shows at once and only fades slowly.
    visibility_->jumpTo(1.0);
    fadeWhenIdle();
}

void ElegantScrollBar::fadeWhenIdle()
{
    idle_.start();
}

QSize ElegantScrollBar::sizeHint() const
{
    const QSize base = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(barThicknessPixels, base.height())
                                         : QSize(base.width(), barThicknessPixels);
}

QRect ElegantScrollBar::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ElegantScrollBar::enterEvent(QEnterEvent* event)
{
    pointerInside_ = true;
    reveal();
    QScrollBar::enterEvent(event);
}

void ElegantScrollBar::leaveEvent(QEvent* event)
{
    pointerInside_ = false;
    update();
    fadeWhenIdle();
    QScrollBar::leaveEvent(event);
}

void ElegantScrollBar::showEvent(QShowEvent* event)
{
    // Shown once when it appears, so that one sees the content scrolls.
    reveal();
    QScrollBar::showEvent(event);
}

void ElegantScrollBar::paintEvent(QPaintEvent*)
{
    const qreal shown = visibility();
    const std::optional<QRectF> pill = elegantKnobRect(knobRect(), rect(), pointerInside_);
    if (!pill || shown <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = (pointerInside_ ? hoveredKnobOpacity : idleKnobOpacity) * shown;
    painter.fillPath(Shapes::capsule(*pill), QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)));
}

void installElegantScrollBars(QAbstractScrollArea& area)
{
    // The area is no Tab stop of its own: the controls inside it are, and it scrolls each into view
    // as it takes focus.
    area.setFocusPolicy(Qt::NoFocus);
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
