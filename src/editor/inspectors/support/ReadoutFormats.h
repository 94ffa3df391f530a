#pragma once
// The value readouts the inspectors and the screen show. Each keeps its own rounding on purpose:
// sliders of a 0…1 fraction cut toward zero (0.999 reads 99%), the other percentages, degrees and
// decibels round to the nearest whole number, and the rest print as printf does.

#include <QString>

namespace pal {

// 0.999 → "99%", 0.57 → "56%": the fraction times 100 cut toward zero.
QString truncatingPercentLabel(double fraction);
// 0.6 → "60%", 2.2 → "220%": nearest whole percent.
QString percentLabel(double fraction);
// 1 → "1.00×".
QString scaleLabel(double scale);
// −0.4 → "0°", 0.5 → "1°": nearest whole degree.
QString degreesLabel(double degrees);
// 0 → "+0%", −0.16 → "-16%": printf's "%+.0f%%" of the fraction times 100.
QString signedPercentLabel(double fraction);
// −12.5 → "-13 dB": nearest whole decibel, halves away from zero.
QString decibelLabel(double decibels);
// 1.25 → "1.3×": printf's "%.1f×".
QString oneDecimalScaleLabel(double scale);
// 1 → "1.0 px": printf's "%.1f px".
QString pixelsLabel(double pixels);
// 12.7 → "12px": whole pixels cut toward zero.
QString wholePixelsLabel(double pixels);
// 0.25 → "25%": printf's "%.0f%%" of the fraction times 100.
QString printedPercentLabel(double fraction);
// 1.5 → "1.5s".
QString secondsLabel(double seconds);
// 75.9 → "1:15": whole minutes and seconds; "0:00" for a time that is not finite or is negative.
QString playbackTimeLabel(double seconds);

} // namespace pal
