#pragma once
// A rectangle of the source frame in normalized units, origin top-left, y growing downward.

#include "project/Json.h"

#include <cstdint>

namespace pal {

struct CropRegion {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;

    static constexpr double defaultMinimumSize = 0.000001;
    static constexpr CropRegion fullFrame() { return {0, 0, 1, 1}; }

    // A valid rectangle inside the frame, at least the given minimum size (itself kept within
    // 0.000001...1). Non-finite fields fall back to the whole frame.
    CropRegion clamped(double minimumWidth = defaultMinimumSize, double minimumHeight = defaultMinimumSize) const;
    // Width over height of what the clamped crop shows of a source of that pixel size; 16:9 when the
    // size isn't known (a side below 1).
    double shownAspectRatio(std::int64_t sourceWidth, std::int64_t sourceHeight) const;

    bool operator==(const CropRegion&) const = default;
};

void readJson(const Json& j, CropRegion& out);
Json writeJson(const CropRegion& crop);

} // namespace pal
