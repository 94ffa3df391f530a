#include "ui/surfaces/SelectionBadge.h"

#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {
constexpr qreal badgeGlowRadius = 5.0;
constexpr qreal badgeGlowOpacity = 0.5;
constexpr qreal checkmarkSizePerBadge = 0.5;
}  // namespace

void paintSelectionBadge(QPainter& painter, QPointF centre, qreal size)
{
    const QRectF disc(centre.x() - size / 2, centre.y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::circle(disc);
    paintShadow(painter, shape, Theme::withOpacity(Theme::accent(), badgeGlowOpacity), badgeGlowRadius);
    painter.fillPath(shape, Theme::accentGradient(disc));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal checkSize = size * checkmarkSizePerBadge;
    const QPixmap check = tintedSymbol(QStringLiteral("checkmark"), checkSize, Qt::white, ratio);
    if (!check.isNull()) {
        const QSizeF drawn = check.deviceIndependentSize();
        painter.drawPixmap(QPointF(centre.x() - drawn.width() / 2, centre.y() - drawn.height() / 2), check);
    }
    painter.restore();
}

SelectionBadge::SelectionBadge(qreal size, QWidget* parent)
    : QWidget(parent)
    , size_(size)
{
    const int side = static_cast<int>(std::ceil(size)) + 2 * glowMargin();
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int SelectionBadge::glowMargin()
{
    return static_cast<int>(std::ceil(shadowReach(badgeGlowRadius)));
}

void SelectionBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSelectionBadge(painter, QRectF(rect()).center(), size_);
}

}  // namespace pal
