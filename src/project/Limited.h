#pragma once

namespace pal {

// value limited to [lower, upper]; NaN and values not above the lower bound give the lower bound.
// Unlike std::clamp it has no precondition to break.
inline double limited(double value, double lower, double upper)
{
    if (!(value > lower))
        return lower;
    return value > upper ? upper : value;
}

} // namespace pal
