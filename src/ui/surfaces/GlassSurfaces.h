#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace pal {

// The recessed well that segmented controls and menus sit on: `fill` with a border that is
// dark at the top edge and faintly lit at the bottom edge.
void paintGlassInset(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill);

// The small selectable tile surface: accent wash and accent border when active.
void paintGlassChip(QPainter& painter, const QRectF& rect, qreal radius, bool isActive);

// A floating glass panel: material, a `Theme::surface` tint of `tintOpacity` and a shadow set
// by `elevation`. The widget keeps a transparent margin around the panel for the shadow
// (its contents margins); layouts placed on it lay out inside the panel.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    qreal tintOpacity_;
    qreal elevation_;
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
