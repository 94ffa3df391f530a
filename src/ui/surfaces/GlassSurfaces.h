#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>
#include <QWidget>

#include <array>

#include "ui/surfaces/GlassMaterial.h"

class QPainter;

namespace pal {

// The recessed well that segmented controls and menus sit on: `fill` with a border that is
// dark at the top edge and faintly lit at the bottom edge.
void paintGlassInset(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill);

// The small selectable tile surface: accent wash and accent border when active. `activeAmount`
// runs from 0 (idle) to 1 (active) while a change of selection animates.
void paintGlassChip(QPainter& painter, const QRectF& rect, qreal radius, qreal activeAmount);

// A floating glass panel: material, a `Theme::surface` tint of `tintOpacity` and a shadow set
// by `elevation`. The widget keeps a transparent margin around the panel for the shadow
// (its contents margins); layouts placed on it lay out inside the panel. Children are cut to
// the panel's rounded corners.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassPanel(qreal radius, qreal tintOpacity, qreal elevation, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    qreal tintOpacity() const { return tintOpacity_; }
    qreal elevation() const { return elevation_; }
    void setTintOpacity(qreal tintOpacity);

    // The panel's own rectangle inside the shadow margin.
    QRectF panelRect() const;
    // The margin the shadow needs around a panel of `elevation`.
    static QMargins shadowMargins(qreal elevation);
    const GlassMaterial& material() const { return material_; }

    // What the panel paints outside its rounded shape (its shadow over what lies behind it), so
    // that the corner covers can paint it over children reaching into the corners.
    void paintOutsideShape(QPainter& painter, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeCorners();
    void paintShadowOnly(QPainter& painter) const;

    qreal radius_;
    qreal tintOpacity_;
    qreal elevation_;
    GlassMaterial material_;
    std::array<QWidget*, 4> corners_{};
};

// A container drawn as a `paintGlassInset` well.
class GlassInset : public QWidget {
    Q_OBJECT
public:
    GlassInset(qreal radius, const QColor& fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
};

// A container drawn as a `paintGlassChip` tile.
class GlassChip : public QWidget {
    Q_OBJECT
public:
    GlassChip(qreal radius, bool isActive, QWidget* parent = nullptr);

    bool isActive() const { return isActive_; }
    void setActive(bool isActive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    bool isActive_;
};

}  // namespace pal
