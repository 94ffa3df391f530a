#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>

namespace pal {

std::optional<MediaTime> MediaTime::fromSeconds(double seconds, std::int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return std::nullopt;
    const double ticks = std::round(seconds * double(timescale));
    // 2^63 is exactly representable; anything at or beyond it doesn't fit.
    constexpr double limit = 9223372036854775808.0;
    if (!(ticks > -limit && ticks < limit))
        return std::nullopt;
    return MediaTime{static_cast<std::int64_t>(ticks), timescale};
}

double MediaTime::seconds() const
{
    if (!isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return double(value) / double(timescale);
}

std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() <=> b.isValid();
    // 63-bit value times 31-bit timescale fits in 128 bits.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left <=> right;
}

} // namespace pal
