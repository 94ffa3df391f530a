#pragma once
// Small shared vocabulary of the lanes: pointer shapes, two-way selection slots, and what a drag
// step asks its lane to do with the snapping guide.

#include "project/Uuid.h"

#include <functional>
#include <optional>

namespace pal::timeline {

// The pointer shapes the lanes choose; the view maps them to the platform's cursors.
enum class LaneCursor { arrow, resizeLeftRight, openHand, closedHand };

// A selection held by the editor screen, read and written through these two functions.
struct IDSelection {
    std::function<std::optional<Uuid>()> get;
    std::function<void(std::optional<Uuid>)> set;

    std::optional<Uuid> value() const { return get ? get() : std::nullopt; }
    void assign(std::optional<Uuid> id) const
    {
        if (set)
            set(id);
    }
    // A slot that always holds nothing and ignores writes.
    static IDSelection none() { return {}; }
};

// A drag step's effect on the guide line: leave it, hide it, or show it at a time.
struct GuideUpdate {
    bool changes = false;
    std::optional<double> time;

    static GuideUpdate keep() { return {}; }
    static GuideUpdate hide() { return {true, std::nullopt}; }
    static GuideUpdate show(std::optional<double> time) { return {true, time}; }

    bool operator==(const GuideUpdate&) const = default;
};

// What the view does after a gesture step: the guide line and the pointer.
struct LaneFeedback {
    GuideUpdate guide;
    std::optional<LaneCursor> cursor;
};

} // namespace pal::timeline
