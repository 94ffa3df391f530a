#pragma once
// Small builders for pieces and runs shared by the time-mapping and editing tests.

#include "project/ClipSegment.h"
#include "project/TimelineMapper.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace pal::fixtures {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

// A readable fixed id: piece n has id number n.
inline Uuid idNumber(int n)
{
    Uuid id;
    id.bytes[0] = 0xAB;
    id.bytes[15] = std::uint8_t(n);
    return id;
}

inline int numberOf(const Uuid& id) { return id.bytes[15]; }

inline ClipSegment piece(int n, double sourceStart, double sourceEnd, std::optional<double> timelineStart,
                         double speed = 1)
{
    ClipSegment p;
    p.id = idNumber(n);
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    p.speed = speed;
    return p;
}

inline TimelineMapper::Run contentRun(int n, double sourceStart, double sourceEnd, double speed, double timelineStart,
                                      double timelineEnd)
{
    return {idNumber(n), sourceStart, sourceEnd, speed, false, timelineStart, timelineEnd};
}

inline TimelineMapper::Run gapRun(double source, double timelineStart, double timelineEnd)
{
    return {std::nullopt, source, source, 1.0, true, timelineStart, timelineEnd};
}

} // namespace pal::fixtures
