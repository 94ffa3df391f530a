#include "ui/surfaces/GlassSurfaces.h"

#include "ui/surfaces/Blur.h"
#include "ui/surfaces/GlassMaterial.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr qreal panelShadowOpacity = 0.45;
constexpr qreal panelShadowOffsetPerElevation = 0.35;

}  // namespace

void paintGlassInset(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(rect, radius), fill);
    QLinearGradient border(rect.topLeft(), rect.bottomLeft());
    border.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0.35f));
    border.setColorAt(1.0, QColor::fromRgbF(1, 1, 1, 0.05f));
    Shapes::strokeInside(painter, rect, radius, border);
    painter.restore();
}

void paintGlassChip(QPainter& painter, const QRectF& rect, qreal radius, bool isActive)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(rect, radius), isActive ? Theme::accentWash() : Theme::controlFill());
    Shapes::strokeInside(painter, rect, radius,
                         isActive ? Theme::withOpacity(Theme::accent(), 0.55) : Theme::hairline());
    painter.restore();
}

GlassPanel::GlassPanel(qreal radius, qreal tintOpacity, qreal elevation, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , tintOpacity_(std::clamp(tintOpacity, 0.0, 1.0))
    , elevation_(std::max(elevation, 0.0))
{
    setContentsMargins(shadowMargins(elevation_));
}

void GlassPanel::setTintOpacity(qreal tintOpacity)
{
    tintOpacity_ = std::clamp(tintOpacity, 0.0, 1.0);
    update();
}

QMargins GlassPanel::shadowMargins(qreal elevation)
{
    if (elevation <= 0)
        return {};
    const int reach = static_cast<int>(std::ceil(shadowReach(elevation)));
    const int offset = static_cast<int>(std::ceil(elevation * panelShadowOffsetPerElevation));
    return {reach, std::max(0, reach - offset), reach, reach + offset};
}

QRectF GlassPanel::panelRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(contentsMargins()));
}

void GlassPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(panelRect(), radius_);
    if (elevation_ > 0)
        paintShadow(painter, shape, QColor::fromRgbF(0, 0, 0, panelShadowOpacity), elevation_,
                    {0, elevation_ * panelShadowOffsetPerElevation});
    GlassMaterial::paint(painter, *this, shape);
    painter.fillPath(shape, Theme::withOpacity(Theme::surface(), tintOpacity_));
}

GlassInset::GlassInset(qreal radius, const QColor& fill, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , fill_(fill)
{
}

void GlassInset::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassInset(painter, rect(), radius_, fill_);
}

GlassChip::GlassChip(qreal radius, bool isActive, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , isActive_(isActive)
{
}

void GlassChip::setActive(bool isActive)
{
    if (isActive_ == isActive)
        return;
    isActive_ = isActive;
    update();
}

void GlassChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlassChip(painter, rect(), radius_, isActive_);
}

}  // namespace pal
