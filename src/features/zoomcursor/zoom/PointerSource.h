#pragma once
// The pointer a zoom follows: where it is at a source time, the key by which equal sources are known,
// and the centres a threshold zoom takes after it.

#include "project/CursorSettings.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>

namespace pal {

// The pointer position at a source time, or nothing when there is no recorded pointer.
using PointerSource = std::function<std::optional<QPointF>(double)>;

// Names the positions a pointer source gives: sources with equal keys give equal positions, so the
// engine may resume work it did with one when asked with the other.
struct PointerSourceKey {
    std::uint64_t smoother = 0; // CursorSmoother::contentId
    CursorSmoothingLevel smoothingLevel = CursorSmoothingLevel::standard;
    bool loopPosition = false;
    double duration = 0;

    bool operator==(const PointerSourceKey&) const = default;
};

// The centres a threshold zoom takes after the pointer.
struct ThresholdCenters {
    QPointF current;  // the centre at t
    QPointF previous; // the centre one step earlier

    bool operator==(const ThresholdCenters&) const = default;
};

} // namespace pal
