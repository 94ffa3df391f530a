#pragma once
// One row of the timeline's strip as the lanes view holds it: it lays itself out from the project,
// draws its content for a stretch of the strip, and takes the pointer input the view routes to it.
// Rows are not widgets: the lanes view draws every row's content once into a picture of the visible
// stretch and shows that picture until the row changes or the strip scrolls, so the playhead's
// movement over the rows redraws no row.
//
// Positions are strip coordinates: x from time 0 of the timeline, y from the row's top.

#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelinePieceMenu.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pal::timeline {

// A press-drag-release that a row hands out for its own blocks, handles or empty stretches.
class LaneGesture {
public:
    virtual ~LaneGesture() = default;
    virtual LaneFeedback moveTo(QPointF at) = 0;
    virtual LaneFeedback finish() = 0;
    // Anything the gesture shows while it lasts (a region being drawn), over the row.
    virtual void paint(QPainter&) const {}
};

// What a press starts: the gesture that gets the moves and the release (none for a press that
// does nothing), and what the press itself shows.
struct LanePress {
    std::unique_ptr<LaneGesture> gesture;
    LaneFeedback feedback;
};

// Something a row draws that a screen reader hears as one item: where it lies (strip coordinates,
// from the row's top), what it is, its value, and what its press action does (none without one).
// A block the selection can rest on is `selectable`: the keyboard moves onto it by pressing it.
struct LaneAccessibleItem {
    QRectF rect;
    QString name;
    QString value;
    QString description;
    std::function<void()> press;
    bool selectable = false;
    bool selected = false;
    // What Delete does to the selected block where the transport bar's delete doesn't reach it (a
    // Camera or Key Sound piece): its menu's delete item. None elsewhere.
    std::function<void()> remove;
};

// Where a block lies, as its item says it: "0:04 to 0:09".
QString blockPlace(double start, double end);

// The strip every row is laid out in.
struct LaneFrame {
    TimelineGeometry geometry;
    TimelineSmartGuideContext guides;
    bool cutToolActive = false;
};

class LaneLayer {
public:
    explicit LaneLayer(double height) : m_height(height) {}
    virtual ~LaneLayer() = default;
    LaneLayer(const LaneLayer&) = delete;
    LaneLayer& operator=(const LaneLayer&) = delete;

    double height() const { return m_height; }

    // The strip changed (width, zoom, snapping targets, cut tool).
    virtual void setFrame(const LaneFrame& frame) = 0;
    // The project, the selection or the media changed: lay out again. Says whether what the row
    // draws changed (rows that didn't are shown again as they were drawn).
    virtual bool refresh() = 0;
    // The row's content over [from, to] of the strip.
    virtual void render(QPainter& painter, double from, double to) const = 0;
    // What follows the pointer (the cut tool's line), drawn over the content at every paint.
    virtual void paintLive(QPainter&, double /*from*/, double /*to*/) const {}

    // Pointer input. A press may hand out a gesture that receives the moves and the release.
    virtual LanePress press(QPointF at) = 0;
    virtual void doubleClick(QPointF) {}
    // The pointer over the row (nothing when it left); returns the pointer shape to show.
    virtual QCursor hover(std::optional<QPointF> at) = 0;
    // The context menu at a point; empty for none.
    virtual std::vector<PieceMenuEntry> contextMenu(QPointF at) = 0;
    virtual QString toolTip(QPointF) const { return {}; }
    // Whether the row draws something under the pointer that moves with it.
    virtual bool followsPointer() const { return false; }
    // What of the row a screen reader hears and the keyboard moves along, one item each, in strip
    // order; the press of each acts on the row.
    virtual std::vector<LaneAccessibleItem> accessibleItems() { return {}; }

private:
    double m_height;
};

// A gesture that does its work on release: a click.
class ClickGesture final : public LaneGesture {
public:
    explicit ClickGesture(std::function<void()> onClick) : m_onClick(std::move(onClick)) {}
    LaneFeedback moveTo(QPointF) override { return {}; }
    LaneFeedback finish() override
    {
        if (m_onClick)
            m_onClick();
        return {};
    }

private:
    std::function<void()> m_onClick;
};

} // namespace pal::timeline
