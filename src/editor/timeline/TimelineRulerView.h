#pragma once
// The ruler row above the lanes: time labels with dots between them over the visible stretch of the
// timeline, the recording's flags (a click seeks to one, its menu deletes it) and the playhead's cap.
// Pressing anywhere else and dragging scrubs the playhead; while the pointer is held near either
// edge the strip scrolls by itself. The ruler leaves the header column's width blank, so its times
// stand over the strip's.

#include "editor/timeline/RulerModel.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "project/Uuid.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pal::timeline {

class SurfaceSnapshot;

class TimelineRulerView : public QWidget {
    Q_OBJECT
public:
    // The ruler strip lies this far from the widget's edges (the row's padding and the gutter).
    static constexpr double leftInset = 12 + 98 + 10;
    static constexpr double rightInset = 12;
    static constexpr double topInset = 8;
    static constexpr double bottomInset = 4;
    static constexpr double stripHeight = 20;

    struct Flag {
        Uuid id;
        double time = 0; // on the timeline
    };
    struct Hooks {
        std::function<void(double)> scrub;
        std::function<void()> endScrubbing;
        std::function<void(double)> scrollTo; // the strip, without animation
        std::function<RulerScrub::Strip()> strip;
        std::function<void(const Uuid&)> seekToFlag;
        std::function<void(const Uuid&)> deleteFlag;
    };

    explicit TimelineRulerView(Hooks hooks, QWidget* parent = nullptr);

    // The strip as the panel laid it out: geometry, offset, visible width and the Clip track's length.
    void setStrip(const TimelineGeometry& geometry, double scrollX, double viewportWidth, double clipTimelineDuration);
    void setFlags(std::vector<Flag> flags);
    void setPlayheadTime(double time);
    // Paints the panel's surface under the ruler from a kept picture (the ruler is opaque then).
    void setSurface(SurfaceSnapshot* surface);

    const Ruler::Ticks& ticks() const { return m_ticks; }
    RulerScrub& scrub() { return m_scrub; }
    bool isAutoScrolling() const { return m_timer.isActive(); }
    // Where the strip's x = 0 (the visible left edge) lies in the widget.
    double stripLeft() const { return leftInset; }
    double visibleWidth() const;
    // A flag's marker in the widget, and the time under a point of the widget.
    QRectF flagRect(const Flag& flag) const;
    double contentX(double widgetX) const { return widgetX - leftInset + m_scrollX; }
    int paintCount() const { return m_paintCount; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::optional<Flag> flagAt(QPointF point) const;
    double capX(double time) const;
    QRect capBand(double x) const;
    void autoScrollTick();

    Hooks m_hooks;
    SurfaceSnapshot* m_surface = nullptr;
    TimelineGeometry m_geometry;
    double m_scrollX = 0;
    double m_viewportWidth = 1;
    double m_clipDuration = 0;
    double m_playheadTime = 0;
    std::vector<Flag> m_flags;
    Ruler::Ticks m_ticks;
    RulerScrub m_scrub;
    QTimer m_timer;
    std::optional<Uuid> m_pressedFlag;
    int m_paintCount = 0;
};

} // namespace pal::timeline
