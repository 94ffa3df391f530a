#include "ui/controls/ActivityIndicator.h"

#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace pal {
namespace {

constexpr int turnMilliseconds = 1000;
constexpr qreal arcDegrees = 100;

}  // namespace

ActivityIndicator::ActivityIndicator(qreal size, QWidget* parent)
    : QWidget(parent), size_(size), turn_(new QVariantAnimation(this))
{
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(turnMilliseconds);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Busy"));
}

bool ActivityIndicator::isSpinning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

QSize ActivityIndicator::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return {side, side};
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(1.5, size_ / 8);
    const qreal side = std::min<qreal>(std::min(width(), height()), size_) - stroke;
    const QRectF ring(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    painter.setPen(QPen(Theme::hairlineStrong(), stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::textSecondary(), stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal start = 90 - turn_->currentValue().toReal();
    painter.drawArc(ring, int(start * 16), int(-arcDegrees * 16));
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    turn_->start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    turn_->stop();
    QWidget::hideEvent(event);
}

}  // namespace pal
