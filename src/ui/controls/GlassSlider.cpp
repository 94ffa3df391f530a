#include "ui/controls/GlassSlider.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Layer.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr double draggingKnobScale = 1.18;
constexpr double fillGlowRadius = 5;
constexpr double knobShadowRadius = 3;
constexpr double knobShadowOffsetY = 1;
constexpr int preferredWidthPixels = 160;

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(GlassSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    GlassSlider* slider() const { return static_cast<GlassSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return slider()->valueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValueFromAssistant(value.toDouble()); }
    QVariant maximumValue() const override { return slider()->range().upper; }
    QVariant minimumValue() const override { return slider()->range().lower; }
    QVariant minimumStepSize() const override { return (slider()->range().upper - slider()->range().lower) / 20.0; }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }

    void doAction(const QString& action) override
    {
        if (action == increaseAction())
            slider()->increment();
        else if (action == decreaseAction())
            slider()->decrement();
        else
            QAccessibleWidget::doAction(action);
    }
};

}  // namespace

GlassSlider::GlassSlider(SliderRange range, double trackHeight, double knob, QWidget* parent)
    : QWidget(parent)
    , trackHeight_(trackHeight)
    , knob_(knob)
    , knobScale_(new StateAnimator(this, Theme::springSnappy(), 1.0))
{
    setRange(range);
    value_ = range_.lower;
    setFixedHeight(static_cast<int>(std::ceil(knob_)) + 2 * verticalPaintMargin(knob_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    claimArrowsBeforeShortcuts(*this);
    installKitAccessible<GlassSlider, SliderAccessible>();
    enableFocusRing(*this, [this] {
        const QRectF knob(knobCentreX() - knob_ / 2, height() / 2.0 - knob_ / 2, knob_, knob_);
        return FocusRingShape{knob, knob_ / 2};
    });
}

double GlassSlider::knobCentreX() const
{
    const double x = sliderKnobCentreX(value_, range_, width(), knob_);
    return layoutDirection() == Qt::RightToLeft ? width() - x : x;
}

double GlassSlider::alongTrack(double x) const
{
    return layoutDirection() == Qt::RightToLeft ? width() - x : x;
}

QString GlassSlider::valueText() const
{
    return valueText_.isEmpty() ? QString::number(value_) : valueText_;
}

void GlassSlider::setValueText(const QString& text)
{
    if (valueText_ == text)
        return;
    valueText_ = text;
    announceValue();
}

void GlassSlider::announceValue()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

int GlassSlider::verticalPaintMargin(double knob)
{
    const double grown = knob * (draggingKnobScale - 1.0) / 2.0;
    return static_cast<int>(std::ceil(std::max(grown, shadowReach(knobShadowRadius) / 2.0 + knobShadowOffsetY)));
}

QSize GlassSlider::sizeHint() const
{
    return {preferredWidthPixels, height()};
}

QSize GlassSlider::minimumSizeHint() const
{
    return {static_cast<int>(std::ceil(knob_)) + 1, height()};
}

void GlassSlider::setValue(double value)
{
    if (value_ == value)
        return;
    value_ = value;
    update();
    announceValue();
}

void GlassSlider::setRange(SliderRange range)
{
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper))
        return;
    range.upper = std::max(range.upper, range.lower);
    range_ = range;
    update();
}

void GlassSlider::increment()
{
    if (isEnabled())
        edit(sliderIncremented(value_, range_));
}

void GlassSlider::decrement()
{
    if (isEnabled())
        edit(sliderDecremented(value_, range_));
}

void GlassSlider::setValueFromAssistant(double value)
{
    if (isEnabled() && std::isfinite(value))
        edit(std::clamp(value, range_.lower, range_.upper));
}

void GlassSlider::edit(double value)
{
    value_ = value;
    update();
    announceValue();
    emit valueEdited(value);
}

void GlassSlider::beginDrag()
{
    if (dragging_)
        return;
    dragging_ = true;
    knobScale_->animateTo(draggingKnobScale);
}

void GlassSlider::dragTo(double pointerX)
{
    beginDrag();
    edit(sliderValueAt(alongTrack(pointerX), range_, width(), knob_));
}

void GlassSlider::endDrag()
{
    if (!dragging_)
        return;
    dragging_ = false;
    knobScale_->animateTo(1.0);
    emit dragEnded();
}

void GlassSlider::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press on the knob takes hold of it where it is, as a person reaching for it means; anywhere
    // else on the track the knob jumps under the pointer.
    const double x = event->position().x();
    const double fromKnob = x - knobCentreX();
    if (std::abs(fromKnob) <= knob_ / 2) {
        grabOffset_ = fromKnob;
        beginDrag();
        return;
    }
    grabOffset_ = 0.0;
    dragTo(x);
}

void GlassSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && isEnabled())
        dragTo(event->position().x() - grabOffset_);
}

void GlassSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void GlassSlider::keyPressEvent(QKeyEvent* event)
{
    // Left and right follow the track's direction on screen.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Up:
        increment();
        break;
    case Qt::Key_Down:
        decrement();
        break;
    case Qt::Key_Right:
        mirrored ? decrement() : increment();
        break;
    case Qt::Key_Left:
        mirrored ? increment() : decrement();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void GlassSlider::changeEvent(QEvent* event)
{
    // A slider disabled in the middle of a drag finishes it, so the caller still commits.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endDrag();
    QWidget::changeEvent(event);
}

void GlassSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double centreY = height() / 2.0;
    const double knobX = sliderKnobCentreX(value_, range_, w, knob_);
    // Drawn left to right and mirrored as a whole in a right-to-left window, gradient included.
    if (layoutDirection() == Qt::RightToLeft) {
        painter.translate(w, 0);
        painter.scale(-1, 1);
    }
    paintGroup(painter, rect(), stateOpacity(*this), 1.0, [&](QPainter& p) {
        const QRectF track(0, centreY - trackHeight_ / 2, w, trackHeight_);
        p.fillPath(Shapes::capsule(track), Theme::surfaceRaised());
        Shapes::strokeInsideCapsule(p, track, QColor::fromRgbF(0, 0, 0, 0.3f));

        const QRectF fill(0, track.top(), knobX, trackHeight_);
        const QPainterPath fillShape = Shapes::capsule(fill);
        paintShadow(p, fillShape, Theme::withOpacity(Theme::accent(), 0.5), fillGlowRadius);
        p.fillPath(fillShape, Theme::accentGradient(fill));

        const double diameter = knob_ * knobScale_->value();
        const QRectF knob(knobX - diameter / 2, centreY - diameter / 2, diameter, diameter);
        const QPainterPath knobShape = Shapes::circle(knob);
        paintShadow(p, knobShape, QColor::fromRgbF(0, 0, 0, 0.4f), knobShadowRadius, {0, knobShadowOffsetY});
        p.fillPath(knobShape, Qt::white);
    });
}

}  // namespace pal
