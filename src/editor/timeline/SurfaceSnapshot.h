#pragma once
// A picture of a surface's own painting (the timeline panel's glass), kept until the surface moves,
// changes size or its window does, for the surface's children that repaint often (the lanes under
// the moving playhead, the ruler's cap, the running timecode). Such a child paints the picture under
// itself and is opaque to Qt, so its repaints don't make the glass work out what lies behind it
// again on every tick.

#include <QImage>
#include <QObject>
#include <QPointer>

class QPainter;
class QWidget;

namespace pal::timeline {

class SurfaceSnapshot : public QObject {
public:
    explicit SurfaceSnapshot(QWidget& surface);

    // Paints the surface as it shows under `rect` of `child` (the child's coordinates).
    void paintUnder(QPainter& painter, const QWidget& child, const QRect& rect);
    // Makes `child` paint the snapshot under itself instead of letting the surface repaint.
    void serve(QWidget& child);
    void invalidate() { m_valid = false; }
    int renderCount() const { return m_renders; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QWidget& m_surface;
    QPointer<QWidget> m_window;
    QImage m_picture;
    bool m_valid = false;
    int m_renders = 0;
};

} // namespace pal::timeline
