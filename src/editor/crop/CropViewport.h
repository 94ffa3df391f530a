#pragma once
// The crop preview's zoom: a scale from 1 to 6 and the point of the picture (in unit coordinates)
// held at the middle of the view. Plain values; the preview area feeds it wheel and drag steps.

#include <QPointF>
#include <QRectF>

namespace pal {

class CropViewport {
public:
    static constexpr double minimumScale = 1;
    static constexpr double maximumScale = 6;

    double scale() const { return m_scale; }
    QPointF focus() const { return m_focus; }
    bool isZoomed() const { return m_scale > minimumScale + 0.001; }

    // Where `content` (the picture fitted at scale 1) is drawn inside `viewport`.
    QRectF displayedContentFrame(const QRectF& content, const QRectF& viewport) const;
    // Zooms by `factor` keeping the picture's point under `location` where it is.
    void zoom(double factor, QPointF location, const QRectF& content, const QRectF& viewport);
    // Moves the picture by `delta` points while zoomed.
    void pan(QPointF delta, const QRectF& content, const QRectF& viewport);

private:
    QPointF clampedFocus(QPointF focus) const;

    double m_scale = minimumScale;
    QPointF m_focus{0.5, 0.5};
};

} // namespace pal
