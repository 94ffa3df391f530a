#pragma once
// A total order on doubles for sorting times: NaN after every number, so a sort never meets a
// comparator that NaN breaks.

#include <cmath>

namespace pal {

constexpr bool lessNaNLast(double a, double b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

} // namespace pal
