#pragma once
// The short texts of the timeline: durations on blocks, ruler ticks and their spacing, the playback
// timecode, and the speed, zoom and volume labels of blocks and menus. A value that is not a number
// or too large for a whole count of seconds never reaches an integer conversion.

#include <array>
#include <string>

namespace pal::timeline {

// The ruler's tick spacings in seconds, finest first.
inline constexpr std::array<double, 17> timelineTickSteps{0.1, 0.2, 0.5, 1,   2,   5,    10,   15,  30,
                                                          60,  120, 300, 600, 900, 1800, 3600, 7200};

// "59s", "1:01", "66:40" (minutes are not wrapped into hours); "0s" for negative or non-finite values.
std::string timelineSecondsLabel(double seconds);
// The first step at least minimumSpacing points wide; the last step when none is or pointsPerSecond
// is not positive.
double timelineTickInterval(double pointsPerSecond, double minimumSpacing);
// "12.3s" under a 1-second interval, "12s" below a minute, else the seconds label.
std::string timelineRulerLabel(double seconds, double interval);
// "mm:ss.hh", truncated, minutes never carried into hours; "00:00.00" for negative or non-finite times.
std::string timecodeLabel(double seconds);

// "2×", "0.5×", "1.5×": two significant digits.
std::string speedLabel(double speed);
// "2.0×": one decimal.
std::string zoomScaleLabel(double scale);
// "25%": the factor as a rounded whole percentage.
std::string percentLabel(double factor);

} // namespace pal::timeline
