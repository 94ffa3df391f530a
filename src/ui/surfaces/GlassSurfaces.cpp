#include "ui/surfaces/GlassSurfaces.h"

#include "ui/surfaces/Blur.h"
#include "ui/surfaces/GlassMaterial.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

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

void paintGlassChip(QPainter& painter, const QRectF& rect, qreal radius, qreal activeAmount)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(rect, radius),
                     Theme::mixColors(Theme::controlFill(), Theme::accentWash(), activeAmount));
    Shapes::strokeInside(painter, rect, radius,
                         Theme::mixColors(Theme::hairline(), Theme::withOpacity(Theme::accent(), 0.55), activeAmount));
    painter.restore();
}

namespace {

// Paints, over the panel's children, what the panel shows outside its rounded shape in one
// corner, so that no child reaches past the rounded edge. Children that fill the corner keep
// the panel itself from repainting there, so the cover looks behind the panel on its own.
class GlassCornerCover : public QWidget {
public:
    explicit GlassCornerCover(GlassPanel& panel)
        : QWidget(&panel)
        , panel_(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal ratio = devicePixelRatioF();
        QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.translate(-pos());
            panel_.paintOutsideShape(p, geometry());
            // Keep only what lies outside the rounded shape, with its anti-aliased edge.
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.fillPath(Shapes::roundedRect(panel_.panelRect(), panel_.radius()), Qt::black);
        }
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), layer);
    }

private:
    GlassPanel& panel_;
};

}  // namespace

GlassPanel::GlassPanel(qreal radius, qreal tintOpacity, qreal elevation, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , tintOpacity_(std::clamp(tintOpacity, 0.0, 1.0))
    , elevation_(std::max(elevation, 0.0))
{
    setContentsMargins(shadowMargins(elevation_));
    for (QWidget*& corner : corners_)
        corner = new GlassCornerCover(*this);
    placeCorners();
}

void GlassPanel::placeCorners()
{
    const QRect panel = panelRect().toAlignedRect();
    const int side = std::min(static_cast<int>(std::ceil(radius_)) + 1, std::min(panel.width(), panel.height()) / 2);
    const bool visible = radius_ > 0 && side > 0;
    const QPoint origins[] = {panel.topLeft(), {panel.right() + 1 - side, panel.top()},
                              {panel.left(), panel.bottom() + 1 - side},
                              {panel.right() + 1 - side, panel.bottom() + 1 - side}};
    for (std::size_t i = 0; i < corners_.size(); ++i) {
        corners_[i]->setGeometry(QRect(origins[i], QSize(side, side)));
        corners_[i]->setVisible(visible);
        corners_[i]->raise();
    }
}

void GlassPanel::resizeEvent(QResizeEvent* event)
{
    placeCorners();
    QWidget::resizeEvent(event);
}

bool GlassPanel::event(QEvent* event)
{
    // Children added later stack above the covers; keep the covers on top.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        const auto* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && std::find(corners_.begin(), corners_.end(), child) == corners_.end())
            for (QWidget* corner : corners_)
                if (corner)
                    corner->raise();
    }
    return QWidget::event(event);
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
    return pal::shadowMargins(elevation, elevation * panelShadowOffsetPerElevation);
}

QRectF GlassPanel::panelRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(contentsMargins()));
}

void GlassPanel::paintShadowOnly(QPainter& painter) const
{
    if (elevation_ > 0)
        paintShadow(painter, Shapes::roundedRect(panelRect(), radius_), QColor::fromRgbF(0, 0, 0, panelShadowOpacity),
                    elevation_, {0, elevation_ * panelShadowOffsetPerElevation});
}

void GlassPanel::paintOutsideShape(QPainter& painter, const QRect& area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    GlassMaterial::paintBehind(painter, *this, area);
    paintShadowOnly(painter);
    painter.restore();
}

void GlassPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::roundedRect(panelRect(), radius_);
    paintShadowOnly(painter);
    material_.paint(painter, *this, shape, event->region());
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
    paintGlassChip(painter, rect(), radius_, isActive_ ? 1.0 : 0.0);
}

}  // namespace pal
