#pragma once
// A rational media time: `value` ticks of 1/`timescale` second. Every time that crosses the media
// layer is one of these; seconds as a double only at the edges.

#include <compare>
#include <cstdint>
#include <optional>

namespace pal {

struct MediaTime {
    // The grid that project times live on.
    static constexpr std::int32_t preferredTimescale = 600;

    std::int64_t value = 0;
    std::int32_t timescale = preferredTimescale;

    // The nearest time on the 1/timescale grid (halves away from zero); nothing for a non-finite
    // number, a timescale that isn't positive, or a value outside the 64-bit range.
    static std::optional<MediaTime> fromSeconds(double seconds, std::int32_t timescale = preferredTimescale);

    bool isValid() const { return timescale > 0; }
    // NaN for an invalid time.
    double seconds() const;

    // Exact comparison of the two rationals, whatever their timescales (1/10 == 60/600).
    // Invalid times sort before every valid one and equal each other.
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }
};

} // namespace pal
