#pragma once
// The layer over the video in the crop editor: the draft crop as a bright frame with eight handles
// over a darkened picture, and the left-button drags that move or resize it. A drag may start
// anywhere on the layer; where it starts decides, once, what it does, and every step works from
// the region at its start with the whole translation, so a long drag gathers no rounding.

#include "editor/crop/CropGeometry.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

namespace pal {

class CropDraftSession;

class CropRegionOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double editorEdgeHitTolerance = 14;

    CropRegionOverlay(CropDraftSession& session, double edgeHitTolerance, QWidget* parent = nullptr);

    // Where the whole source is shown, in this layer's coordinates.
    void setSourceFrame(const QRectF& frame);
    const QRectF& sourceFrame() const { return m_sourceFrame; }
    QRectF selectionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(QPointF point);
    void showHoverCursor(QPointF point);
    const QPixmap& handleSprite(CropResizeHandle handle);

    CropDraftSession& m_session;
    const double m_edgeHitTolerance;
    QRectF m_sourceFrame;
    std::optional<QPointF> m_dragStartPoint;
    std::optional<CropRegion> m_dragStartRegion;
    std::optional<CropDragInteraction> m_dragInteraction;
    std::array<QPixmap, 3> m_handleSprites;
};

} // namespace pal
