#include "editor/timeline/model/TimelineLabels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace pal::timeline {
namespace {

// 2^63: the first double that no int64 holds.
constexpr double int64Limit = 9223372036854775808.0;

// Whole seconds of a finite, non-negative value, truncated; values an int64 cannot hold stay at its
// largest value rather than overflow.
std::int64_t wholeSeconds(double seconds)
{
    if (seconds >= int64Limit)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(seconds);
}

template <class... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (length < 0)
        return {};
    if (std::size_t(length) < sizeof buffer)
        return std::string(buffer, std::size_t(length));
    std::string text(std::size_t(length), '\0'); // "%.1f" of a huge value
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

} // namespace

std::string timelineSecondsLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return "0s";
    const std::int64_t n = wholeSeconds(seconds);
    if (n > 59)
        return format("%lld:%02lld", static_cast<long long>(n / 60), static_cast<long long>(n % 60));
    return format("%llds", static_cast<long long>(n));
}

double timelineTickInterval(double pointsPerSecond, double minimumSpacing)
{
    if (!(pointsPerSecond > 0))
        return timelineTickSteps.back();
    for (const double step : timelineTickSteps) {
        if (step * pointsPerSecond >= minimumSpacing)
            return step;
    }
    return timelineTickSteps.back();
}

std::string timelineRulerLabel(double seconds, double interval)
{
    if (!std::isfinite(seconds))
        return timelineSecondsLabel(seconds);
    if (interval < 1)
        return format("%.1fs", seconds);
    if (seconds < 60)
        return format("%llds", static_cast<long long>(seconds)); // finite and below 60: no overflow
    return timelineSecondsLabel(seconds);
}

std::string timecodeLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return "00:00.00";
    const std::int64_t whole = wholeSeconds(seconds);
    const double fraction = (seconds - double(whole)) * 100;
    // Only a value beyond the int64 range leaves a fraction outside 0...100.
    const int hundredths = fraction >= 0 && fraction < 100 ? int(fraction) : 0;
    const std::int64_t minutes = whole / 60;
    const std::int64_t secs = whole - minutes * 60;
    return format("%02lld:%02lld.%02d", static_cast<long long>(minutes), static_cast<long long>(secs), hundredths);
}

std::string speedLabel(double speed)
{
    return format("%.2g\u00d7", speed);
}

std::string zoomScaleLabel(double scale)
{
    return format("%.1f\u00d7", scale);
}

std::string percentLabel(double factor)
{
    const double percent = std::round(factor * 100);
    if (!(std::abs(percent) < 1e15))
        return "0%";
    return format("%lld%%", static_cast<long long>(percent));
}

} // namespace pal::timeline
