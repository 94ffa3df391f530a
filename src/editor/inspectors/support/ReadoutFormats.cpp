#include "editor/inspectors/support/ReadoutFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pal {

namespace {

// A double held to what a 64-bit integer can take, so that rounding a huge value stays defined.
std::int64_t wholeNumber(double value)
{
    constexpr double limit = 9.2e18;
    if (std::isnan(value))
        return 0;
    return std::int64_t(std::clamp(value, -limit, limit));
}

QString printed(const char* format, double value) { return QString::asprintf(format, value); }

} // namespace

QString truncatingPercentLabel(double fraction)
{
    return QStringLiteral("%1%").arg(wholeNumber(std::trunc(fraction * 100)));
}

QString percentLabel(double fraction) { return QStringLiteral("%1%").arg(wholeNumber(std::round(fraction * 100))); }

QString scaleLabel(double scale) { return printed("%.2f\u00D7", scale); }

QString degreesLabel(double degrees) { return QStringLiteral("%1°").arg(wholeNumber(std::round(degrees))); }

QString signedPercentLabel(double fraction) { return printed("%+.0f%%", fraction * 100); }

QString decibelLabel(double decibels) { return QStringLiteral("%1 dB").arg(wholeNumber(std::round(decibels))); }

QString oneDecimalScaleLabel(double scale) { return printed("%.1f\u00D7", scale); }

QString pixelsLabel(double pixels) { return printed("%.1f px", pixels); }

QString wholePixelsLabel(double pixels) { return QStringLiteral("%1px").arg(wholeNumber(std::trunc(pixels))); }

QString printedPercentLabel(double fraction) { return printed("%.0f%%", fraction * 100); }

QString secondsLabel(double seconds) { return printed("%.1fs", seconds); }

QString playbackTimeLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("0:00");
    const std::int64_t whole = wholeNumber(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace pal
