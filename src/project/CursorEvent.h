#pragma once
// One recorded pointer sample or left click.

#include "project/EnumRawValue.h"

namespace pal {

enum class CursorEventKind { move, leftClick };

// The system cursor's shape, reduced to the shapes the editor redraws.
enum class CursorType { arrow, pointingHand, iBeam, resizeLeftRight, resizeUpDown, other };

template <>
struct EnumRawValues<CursorEventKind> {
    static constexpr std::array<std::string_view, 2> values{"move", "leftClick"};
};
template <>
struct EnumRawValues<CursorType> {
    static constexpr std::array<std::string_view, 6> values{"arrow",           "pointingHand", "iBeam",
                                                            "resizeLeftRight", "resizeUpDown", "other"};
};

// Positions a little outside the recorded area are real (a pointer on another screen); one a
// million source widths away is damage, and its maths would overflow.
inline constexpr double cursorCoordinateLimit = 1e6;

struct CursorEvent {
    double timestamp = 0; // seconds from the recording origin, pauses left out
    double x = 0;         // fraction of the source width from the left; not clamped
    double y = 0;         // fraction of the source height from the top; not clamped
    CursorType cursorType = CursorType::arrow;
    CursorEventKind event = CursorEventKind::move; // a click follows the move of its tick, same time

    bool operator==(const CursorEvent&) const = default;
};

} // namespace pal
