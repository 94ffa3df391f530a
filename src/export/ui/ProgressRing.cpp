#include "export/ui/ProgressRing.h"

#include "export/ui/ExportPresentation.h"
#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr qreal lineWidth = 3;
constexpr double minimumArc = 0.02;

double clampedProgress(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

} // namespace

ProgressRing::ProgressRing(double progress, QWidget* parent)
    : QWidget(parent)
    , m_progress(clampedProgress(progress))
    , m_shown(m_progress)
    , m_glide(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Export progress"));
    setAccessibleDescription(progressAccessibleValue(m_progress));
    m_glide->setDuration(200);
    m_glide->setEasingCurve(QEasingCurve::Linear);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        update();
    });
}

void ProgressRing::setProgress(double progress)
{
    progress = clampedProgress(progress);
    if (progress == m_progress)
        return;
    m_progress = progress;
    setAccessibleDescription(progressAccessibleValue(progress));
    m_glide->stop();
    if (isVisible()) {
        m_glide->setStartValue(m_shown);
        m_glide->setEndValue(progress);
        m_glide->start();
    } else {
        m_shown = progress;
        update();
    }
}

double ProgressRing::shownArc() const
{
    return std::max(m_shown, minimumArc);
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, side, side);

    // The track lies inside the frame; the arc is centred on the frame's inscribed circle.
    QPen track(QColor::fromRgbF(0.18f, 0.188f, 0.204f), lineWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = lineWidth / 2;
    painter.drawEllipse(frame.adjusted(inset, inset, -inset, -inset));

    const int spanSixteenths = -static_cast<int>(std::lround(shownArc() * 360.0 * 16.0));
    // The accent glow under the arc.
    QPen glow(Theme::withOpacity(Theme::accent(), 0.3), lineWidth + 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setPen(glow);
    painter.drawArc(frame.adjusted(inset, inset, -inset, -inset), 90 * 16, spanSixteenths);
    QPen arc(QBrush(Theme::accentGradient(frame)), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    arc.setMiterLimit(10);
    painter.setPen(arc);
    painter.drawArc(frame.adjusted(inset, inset, -inset, -inset), 90 * 16, spanSixteenths);
}

} // namespace pal
