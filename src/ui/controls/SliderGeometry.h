#pragma once

// The arithmetic of the kit's horizontal slider, kept apart from the widget so that it can be
// checked directly. Lengths are logical pixels along the control, whose width is `width`
// and whose knob is `knob` wide.
namespace pal {

struct SliderRange {
    double lower = 0.0;
    double upper = 1.0;
    bool operator==(const SliderRange&) const = default;
};

// Where `value` sits in the range, 0 to 1; 0 for an empty range or a value that is not a number.
double sliderFraction(double value, SliderRange range);

// The distance the knob's centre can travel: width − knob, but at least 1.
double sliderUsableWidth(double width, double knob);

// The knob's centre for `value`: knob / 2 at the lower bound, width − knob / 2 at the upper.
double sliderKnobCentreX(double value, SliderRange range, double width, double knob);

// The value a press or drag at `pointerX` sets: the knob's centre follows the pointer and is
// held inside the control, so the value is pinned to a bound beyond either end.
double sliderValueAt(double pointerX, SliderRange range, double width, double knob);

// One accessibility step (a twentieth of the range) up or down, held inside the range.
double sliderIncremented(double value, SliderRange range);
double sliderDecremented(double value, SliderRange range);

// Whether a setting shows its reset value: within 0.0001 of it.
bool isAtResetValue(double value, double resetValue);

}  // namespace pal
