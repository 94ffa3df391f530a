#pragma once
// The rows whose blocks are timed records of the project: the Zoom row (one block per zoom region,
// in timeline time) and one row per overlay; and the plain row of a lane whose content another part
// of the editor draws. The blocks select themselves, show their pointer shapes and turn a press
// into the move or trim their place on the block asks for; what a drag step, a drag's end and the
// context menu do to the project is the timeline editing's, handed in as hooks.

#include "editor/timeline/LaneLayer.h"
#include "editor/timeline/model/OverlayBlock.h"
#include "editor/timeline/model/ZoomBlock.h"
#include "project/MediaOverlay.h"
#include "project/ZoomEvent.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pal::timeline {

struct ZoomLaneHooks {
    // The zooms in timeline time, earliest start first.
    std::function<std::vector<ZoomEvent>()> zooms;
    std::function<std::optional<Uuid>()> selectedID;
    // Clears the selection, selects the zoom and shows its inspector tab.
    std::function<void(const Uuid&)> select;
    std::function<void()> clearSelection;
    // A drag step with the zoom as the drag leaves it (timeline time), and the drag's end.
    std::function<void(const ZoomEvent&)> change;
    std::function<void()> endDrag;
    std::function<std::optional<TimelinePieceMenuContent>(const ZoomEvent&)> menu;
    // A press on an empty stretch of the row; unset, a click there clears the selection.
    std::function<std::unique_ptr<LaneGesture>(QPointF)> pressEmpty;
};

class ZoomLaneLayer final : public LaneLayer {
public:
    ZoomLaneLayer(ZoomLaneHooks hooks, double height);

    struct Block {
        ZoomEvent zoom;
        TimedBlock::Placement placement;
        double lowerBound = 0; // the end of the zoom before it
        double upperBound = 0; // the start of the zoom after it
        bool selected = false;

        bool operator==(const Block&) const = default;
    };
    const std::vector<Block>& blocks() const { return m_blocks; }

    void setFrame(const LaneFrame& frame) override;
    bool refresh() override;
    void render(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    QCursor hover(std::optional<QPointF> at) override;
    std::vector<PieceMenuEntry> contextMenu(QPointF at) override;
    // Each block: "Zoom 2.0×, 0:13 to 0:16".
    std::vector<LaneAccessibleItem> accessibleItems() override;

private:
    std::optional<std::size_t> blockAt(QPointF at) const;

    ZoomLaneHooks m_hooks;
    LaneFrame m_frame;
    std::vector<Block> m_blocks;
    std::shared_ptr<bool> m_dragging = std::make_shared<bool>(false);
};

struct OverlayLaneHooks {
    // The row's overlay (nothing once it is gone).
    std::function<std::optional<MediaOverlay>()> overlay;
    std::function<std::optional<Uuid>()> selectedID;
    std::function<void(const Uuid&)> select;
    std::function<void()> clearSelection;
    std::function<void(const MediaOverlay&)> change;
    std::function<void()> endDrag;
    std::function<std::optional<TimelinePieceMenuContent>(const MediaOverlay&)> menu;
};

class OverlayLaneLayer final : public LaneLayer {
public:
    OverlayLaneLayer(OverlayLaneHooks hooks, double height);

    const std::optional<MediaOverlay>& overlay() const { return m_overlay; }
    const TimedBlock::Placement& placement() const { return m_placement; }

    void setFrame(const LaneFrame& frame) override;
    bool refresh() override;
    void render(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    QCursor hover(std::optional<QPointF> at) override;
    std::vector<PieceMenuEntry> contextMenu(QPointF at) override;
    // The block: "Text overlay Welcome aboard, 0:02 to 0:05".
    std::vector<LaneAccessibleItem> accessibleItems() override;

private:
    bool isOnBlock(QPointF at) const;

    OverlayLaneHooks m_hooks;
    LaneFrame m_frame;
    std::optional<MediaOverlay> m_overlay;
    TimedBlock::Placement m_placement;
    bool m_selected = false;
    std::shared_ptr<bool> m_dragging = std::make_shared<bool>(false);
};

// The lane well alone, for a row whose content is drawn elsewhere; a click clears the selection.
class WellLaneLayer final : public LaneLayer {
public:
    WellLaneLayer(std::function<void()> clearSelection, double height);

    void setFrame(const LaneFrame& frame) override { m_frame = frame; }
    bool refresh() override { return false; }
    void render(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    QCursor hover(std::optional<QPointF>) override { return Qt::ArrowCursor; }
    std::vector<PieceMenuEntry> contextMenu(QPointF) override { return {}; }

private:
    std::function<void()> m_clearSelection;
    LaneFrame m_frame;
};

} // namespace pal::timeline
