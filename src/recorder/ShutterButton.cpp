#include "recorder/ShutterButton.h"

#include "recorder/Pulse.h"
#include "recorder/RecorderLook.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/Blur.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/Theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace pal {
namespace {

constexpr qreal haloGrowth = 26;       // the halo is this much wider than the disc
constexpr qreal glowRoom = 14;         // beyond the halo, for the marks' glows
constexpr int ringStepMs = 1000;       // the countdown ring's move to the next second
constexpr qreal hoverScale = 1.04;

QPainterPath circle(QPointF centre, qreal diameter)
{
    QPainterPath path;
    path.addEllipse(centre, diameter / 2, diameter / 2);
    return path;
}

} // namespace

ShutterButton::ShutterButton(qreal diameter, QWidget* parent)
    : QAbstractButton(parent), diameter_(diameter), hover_(new StateAnimator(this, Theme::springSnappy())),
      pulse_(new Pulse(this)), ring_(new QVariantAnimation(this)), spinner_(new ActivityIndicator(20, this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    makeKeyboardOperable(*this, [this] {
        const QPointF centre = QRectF(rect()).center();
        return FocusRingShape{QRectF(centre.x() - diameter_ / 2, centre.y() - diameter_ / 2, diameter_, diameter_),
                              diameter_ / 2};
    });

    ring_->setDuration(ringStepMs);
    ring_->setEasingCurve(QEasingCurve::Linear);
    ring_->setStartValue(0.0);
    ring_->setEndValue(0.0);
    connect(ring_, &QVariantAnimation::valueChanged, this, [this] { update(); });

    spinner_->hide();
    spinner_->move((width() - spinner_->sizeHint().width()) / 2, (height() - spinner_->sizeHint().height()) / 2);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateAccessibility();
}

QSize ShutterButton::sizeHint() const
{
    const int side = int(std::ceil(diameter_ + haloGrowth + 2 * glowRoom));
    return {side, side};
}

bool ShutterButton::isPulsing() const
{
    return pulse_->isRunning();
}

void ShutterButton::setPhase(const ShutterPhase& phase)
{
    if (phase == phase_)
        return;
    const ShutterPhase previous = phase_;
    phase_ = phase;
    if (phase.kind == ShutterPhase::Kind::countdown) {
        const double target = shutterCountdownProgress(phase.remaining, phase.total);
        const double from = previous.kind == ShutterPhase::Kind::countdown ? ring_->currentValue().toDouble() : target;
        ring_->stop();
        ring_->setStartValue(from);
        ring_->setEndValue(target);
        if (from == target)
            ring_->setCurrentTime(ringStepMs);
        else
            ring_->start();
    }
    spinner_->setVisible(phase.kind == ShutterPhase::Kind::busy);
    updatePulse();
    updateAccessibility();
    update();
}

void ShutterButton::updatePulse()
{
    // The halo only pulses while recording and while it can be seen: a hidden window costs nothing.
    const bool wanted = pulseUp_ && phase_.kind == ShutterPhase::Kind::recording && isVisible();
    if (wanted && !isPulsing())
        pulse_->start();
    else if (!wanted && isPulsing())
        pulse_->stop();
}

void ShutterButton::updateHoverTarget()
{
    hover_->animateTo(hovering_ && isEnabled() ? 1.0 : 0.0);
}

void ShutterButton::updateAccessibility()
{
    setAccessibleName(shutterAccessibilityLabel(phase_));
}

void ShutterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = 1.0 + (hoverScale - 1.0) * hover_->value();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    if (phase_.kind == ShutterPhase::Kind::recording) {
        // Before the button first shows, the halo rests at its low opacity.
        const double opacity = isPulsing() ? 0.06 + (0.28 - 0.06) * pulse_->level() : (pulseUp_ ? 0.28 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::accent(), opacity));
        painter.drawPath(circle(centre, diameter_ + haloGrowth));
    }

    // The disc: a frosted base under near-black, and a thin lit rim inside its edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(RecorderLook::discMaterial());
    painter.drawPath(circle(centre, diameter_));
    painter.setBrush(Theme::withOpacity(Theme::surface(), 0.7));
    painter.drawPath(circle(centre, diameter_));
    QLinearGradient rim(centre.x(), centre.y() - diameter_ / 2, centre.x(), centre.y() + diameter_ / 2);
    rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.28));
    rim.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.05));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1));
    painter.drawPath(circle(centre, diameter_ - 1));

    switch (phase_.kind) {
    case ShutterPhase::Kind::idle: {
        const QPainterPath dot = circle(centre, 56);
        paintShadow(painter, dot, Theme::withOpacity(Theme::accent(), 0.6), 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentGradient(dot.boundingRect()));
        painter.drawPath(dot);
        break;
    }
    case ShutterPhase::Kind::countdown: {
        const double progress = ring_->currentValue().toDouble();
        const QRectF ringRect(centre.x() - 31, centre.y() - 31, 62, 62);
        if (progress > 0) {
            QPainterPath arc;
            arc.arcMoveTo(ringRect, 90);
            arc.arcTo(ringRect, 90, -360.0 * std::min(progress, 1.0));
            const QPen pen(QBrush(Theme::accentGradient(ringRect)), 4, Qt::SolidLine, Qt::RoundCap);
            QPainterPathStroker stroker(pen);
            const QPainterPath stroke = stroker.createStroke(arc);
            paintShadow(painter, stroke, Theme::withOpacity(Theme::accent(), 0.6), 8);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accentGradient(ringRect));
            painter.drawPath(stroke);
        }
        painter.setPen(Theme::textPrimary());
        painter.setFont(Theme::font(24, QFont::Bold, Theme::FontDesign::rounded));
        drawTextLine(painter, ringRect, QString::number(phase_.remaining), Qt::AlignCenter, layoutDirection());
        break;
    }
    case ShutterPhase::Kind::recording: {
        const QRectF square(centre.x() - 13, centre.y() - 13, 26, 26);
        QPainterPath shape;
        shape.addRoundedRect(square, 7, 7);
        paintShadow(painter, shape, Theme::withOpacity(Theme::accent(), 0.6), 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentGradient(square));
        painter.drawPath(shape);
        break;
    }
    case ShutterPhase::Kind::busy:
        break; // the spinner child draws itself
    }
}

bool ShutterButton::hitButton(const QPoint& pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= diameter_ / 2;
}

void ShutterButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    updateHoverTarget();
    QAbstractButton::enterEvent(event);
}

void ShutterButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    updateHoverTarget();
    QAbstractButton::leaveEvent(event);
}

void ShutterButton::showEvent(QShowEvent* event)
{
    pulseUp_ = true;
    QAbstractButton::showEvent(event);
    updatePulse();
}

void ShutterButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    updatePulse();
}

void ShutterButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        updateHoverTarget();
        update();
    }
    QAbstractButton::changeEvent(event);
}

} // namespace pal
