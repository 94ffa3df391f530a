#include "ui/surfaces/PlayheadBeam.h"

#include "ui/surfaces/Blur.h"
#include "ui/tokens/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace pal {
namespace {
constexpr qreal innerGlowRadius = 4.0;
constexpr qreal outerGlowRadius = 10.0;
}  // namespace

void paintPlayheadBeam(QPainter& painter, QPointF top, qreal height, bool showsCap)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal beamWidth = PlayheadBeam::beamWidth;
    const QRectF beam(top.x() - beamWidth / 2, top.y(), beamWidth, std::max(height, 0.0));
    QPainterPath beamShape;
    beamShape.addRect(beam);
    paintShadow(painter, beamShape, Theme::withOpacity(Theme::accentHighlight(), 0.7), innerGlowRadius);
    paintShadow(painter, beamShape, Theme::withOpacity(Theme::accent(), 0.5), outerGlowRadius);
    QLinearGradient fill(beam.topLeft(), beam.bottomLeft());
    fill.setColorAt(0.0, Theme::accentHighlight());
    fill.setColorAt(1.0, Theme::accent());
    painter.fillPath(beamShape, fill);
    if (showsCap) {
        // A square turned by 45 degrees about its centre, which sits on the beam's top end.
        const qreal half = PlayheadBeam::capSide / 2;
        QPainterPath square;
        square.addRect(-half, -half, PlayheadBeam::capSide, PlayheadBeam::capSide);
        const QPainterPath cap = QTransform().translate(top.x(), top.y()).rotateRadians(std::numbers::pi / 4).map(square);
        paintShadow(painter, cap, Theme::withOpacity(Theme::accentHighlight(), 0.8), innerGlowRadius);
        painter.fillPath(cap, Theme::accentHighlight());
    }
    painter.restore();
}

PlayheadBeam::PlayheadBeam(qreal height, bool showsCap, QWidget* parent)
    : QWidget(parent)
    , height_(height)
    , showsCap_(showsCap)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setBeamHeight(height);
}

QMargins PlayheadBeam::paintMargins()
{
    const int glow = static_cast<int>(std::ceil(shadowReach(outerGlowRadius)));
    return {glow, glow, glow, glow};
}

void PlayheadBeam::setBeamHeight(qreal height)
{
    height_ = std::max(height, 0.0);
    const QMargins m = paintMargins();
    setFixedSize(static_cast<int>(frameWidth) + m.left() + m.right(),
                 static_cast<int>(std::ceil(height_)) + m.top() + m.bottom());
    update();
}

void PlayheadBeam::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QMargins m = paintMargins();
    paintPlayheadBeam(painter, QPointF(m.left() + frameWidth / 2, m.top()), height_, showsCap_);
}

}  // namespace pal
