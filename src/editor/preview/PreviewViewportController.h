#pragma once
// The editor-only zoom and pan of a preview surface: how much the picture is magnified and which
// point of the picture sits at the middle of the visible area. It never touches the project or the
// export; it only says where the picture is drawn inside its viewport. Plain geometry, no widgets:
// the stage drives it from pinches, zoom scrolls, scrolls and middle-button drags.
//
// Geometry is in the viewport's own points (origin top left, y down). The caller gives the base
// content frame (the whole picture fitted into the viewport at scale 1) and the viewport. Main
// thread only; each change of scale or focus is published at once (a zoom step: scale, then focus).

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace pal {

enum class ViewportMagnificationPhase { began, changed, ended };

class PreviewViewportController : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumScale = 1.0;
    static constexpr double maximumScale = 6.0;

    explicit PreviewViewportController(QObject* parent = nullptr);

    double scale() const { return m_scale; }
    // The unit point of the picture (0…1 on each axis, (0, 0) its top-left corner) at the viewport's middle.
    QPointF focus() const { return m_focus; }
    void setScale(double scale);
    void setFocus(QPointF focus);
    // A scale of 1.001 or less counts as not zoomed.
    bool isZoomed() const { return isZoomedScale(m_scale); }
    static bool isZoomedScale(double scale) { return scale > minimumScale + 0.001; }
    bool isMagnifying() const { return m_isMagnifying; }

    // Where the picture lies at the current scale and focus; the base frame itself when not zoomed.
    QRectF displayedContentFrame(const QRectF& content, const QRectF& viewport) const;
    // A pinch: `magnification` is the total since the pinch began (0 unchanged, 0.5 half as large
    // again). The picture point under the place the pinch began stays there; later locations are
    // ignored. An event while no pinch is under way starts one, whatever its phase.
    void magnify(ViewportMagnificationPhase phase, double magnification, QPointF location, const QRectF& content,
                 const QRectF& viewport);
    // One zoom scroll: `delta` points for a precise device, lines for a wheel (a line counts as 12
    // points); the scale grows by e^(0.01 points), anchored at the pointer.
    void scrollZoom(double delta, bool precise, QPointF location, const QRectF& content, const QRectF& viewport);
    // Moves the picture with `movement` (positive: right and down) while zoomed; `displayed` is the
    // displayed content frame as last laid out.
    void pan(QSizeF movement, const QRectF& displayed, const QRectF& viewport);

signals:
    void scaleChanged(double scale);
    void focusChanged(QPointF focus);

private:
    void applyAnchoredScale(double scale, QPointF source, QPointF anchor, const QRectF& content,
                            const QRectF& viewport);

    double m_scale = minimumScale;
    QPointF m_focus{0.5, 0.5};
    double m_magnificationStartScale = minimumScale;
    bool m_isMagnifying = false;
    QPointF m_pinchAnchorSource{0.5, 0.5};
    QPointF m_pinchAnchorViewport{0, 0};
};

} // namespace pal
