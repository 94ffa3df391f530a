#pragma once
// The content of the Shortcuts and Typing rows: a badge per recorded key press that the video can
// label (a click hides or shows that label, the menu hides every press with the same label), and an
// amber block per stretch of pending typing (a click selects it, which opens its speed popover).
// What the clicks do to the project is the timeline editing's, handed in as hooks.

#include "editor/timeline/LaneLayer.h"
#include "editor/timeline/model/KeyRowEdits.h"

#include <functional>
#include <optional>
#include <vector>

namespace pal::timeline {

struct ShortcutsLaneHooks {
    // The badges for the strip as laid out now.
    std::function<std::vector<shortcutrow::Badge>(const TimelineGeometry&)> badges;
    std::function<void(const Uuid&)> toggle;
    std::function<void(const std::string& label)> hideAll;
    std::function<void()> clearSelection;
};

class ShortcutsLaneLayer final : public LaneLayer {
public:
    static constexpr double badgeHeight = 24;
    static constexpr double badgeTop = 10;
    static constexpr double badgeInset = 5;

    ShortcutsLaneLayer(ShortcutsLaneHooks hooks, double height);

    const std::vector<shortcutrow::Badge>& badges() const { return m_badges; }
    // The badge's rectangle in the row (its width follows its text).
    QRectF badgeRect(const shortcutrow::Badge& badge) const;

    void setFrame(const LaneFrame& frame) override { m_frame = frame; }
    bool refresh() override;
    void render(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    QCursor hover(std::optional<QPointF>) override { return Qt::ArrowCursor; }
    std::vector<PieceMenuEntry> contextMenu(QPointF at) override;

private:
    // The top-most badge under a point: a later press lies over an earlier one.
    std::optional<std::size_t> badgeAt(QPointF at) const;

    ShortcutsLaneHooks m_hooks;
    LaneFrame m_frame;
    std::vector<shortcutrow::Badge> m_badges;
};

struct TypingLaneHooks {
    std::function<std::vector<typingrow::Block>(const TimelineGeometry&)> blocks;
    std::function<bool(const typingrow::Block&)> isSelected;
    // A click on a block, with the block as laid out.
    std::function<void(const typingrow::Block&)> select;
    std::function<void()> clearSelection;
};

class TypingLaneLayer final : public LaneLayer {
public:
    static constexpr double blockHeight = 31;
    static constexpr double blockTop = 7;

    TypingLaneLayer(TypingLaneHooks hooks, double height);

    struct Shown {
        typingrow::Block block;
        bool selected = false;

        bool operator==(const Shown&) const = default;
    };
    const std::vector<Shown>& blocks() const { return m_blocks; }
    QRectF blockRect(const typingrow::Block& block) const;

    void setFrame(const LaneFrame& frame) override { m_frame = frame; }
    bool refresh() override;
    void render(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    QCursor hover(std::optional<QPointF> at) override;
    std::vector<PieceMenuEntry> contextMenu(QPointF) override { return {}; }
    QString toolTip(QPointF at) const override;
    // Each block: "Typing speed suggestion", its length as the value; pressing it selects it.
    std::vector<LaneAccessibleItem> accessibleItems() override;

private:
    std::optional<std::size_t> blockAt(QPointF at) const;

    TypingLaneHooks m_hooks;
    LaneFrame m_frame;
    std::vector<Shown> m_blocks;
};

} // namespace pal::timeline
