#include "ui/controls/SliderGeometry.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {
constexpr double sliderStepsPerRange = 20.0;
constexpr double resetTolerance = 0.0001;
}  // namespace

double sliderFraction(double value, SliderRange range)
{
    const double span = range.upper - range.lower;
    if (!(span > 0.0))
        return 0.0;
    const double f = (value - range.lower) / span;
    if (std::isnan(f) || f <= 0.0)
        return 0.0;
    if (f > 1.0)
        return 1.0;
    return f;
}

double sliderUsableWidth(double width, double knob)
{
    return std::max(width - knob, 1.0);
}

double sliderKnobCentreX(double value, SliderRange range, double width, double knob)
{
    return knob / 2.0 + sliderUsableWidth(width, knob) * sliderFraction(value, range);
}

double sliderValueAt(double pointerX, SliderRange range, double width, double knob)
{
    const double usable = sliderUsableWidth(width, knob);
    const double x = std::clamp(pointerX - knob / 2.0, 0.0, usable);
    return range.lower + (range.upper - range.lower) * x / usable;
}

double sliderIncremented(double value, SliderRange range)
{
    return std::min(value + (range.upper - range.lower) / sliderStepsPerRange, range.upper);
}

double sliderDecremented(double value, SliderRange range)
{
    return std::max(value - (range.upper - range.lower) / sliderStepsPerRange, range.lower);
}

bool isAtResetValue(double value, double resetValue)
{
    return std::abs(resetValue - value) < resetTolerance;
}

}  // namespace pal
