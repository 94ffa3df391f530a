#include "features/zoomcursor/cursor/CursorSmoother.h"

#include "project/TimeOrder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace pal {
namespace {

struct SmoothingWindow {
    double halfWindowSeconds = 0;
    double weight = 0; // blend of the [1 2 1] / 4 average into the raw position
};

SmoothingWindow smoothingWindow(CursorSmoothingLevel level)
{
    switch (level) {
    case CursorSmoothingLevel::rapid:
        return {};
    case CursorSmoothingLevel::quick:
        return {1.0 / 60, 0.45};
    case CursorSmoothingLevel::standard:
        return {1.0 / 30, 0.75};
    case CursorSmoothingLevel::slow:
        return {0.05, 1.0};
    }
    return {};
}

struct TrailEcho {
    double offsetSeconds = 0;
    double opacity = 0;
    double motionIntensity = 0;
};

std::span<const TrailEcho> trailEchoes(CursorTrailLevel level)
{
    static constexpr TrailEcho subtle[] = {{1.0 / 60, 0.09, 0.35}};
    static constexpr TrailEcho standard[] = {{1.0 / 60, 0.15, 0.68}};
    static constexpr TrailEcho strong[] = {{1.0 / 60, 0.24, 1.0}};
    switch (level) {
    case CursorTrailLevel::off:
        return {};
    case CursorTrailLevel::subtle:
        return subtle;
    case CursorTrailLevel::standard:
        return standard;
    case CursorTrailLevel::strong:
        return strong;
    }
    return {};
}

constexpr double loopBackShare = 0.12;
constexpr double loopBackMaximumSeconds = 1.2;
constexpr double minimumEchoDistanceSquared = 2.25e-6; // a distance of 0.0015
constexpr double restRadius = 0.006;
constexpr double restSearchLimitSeconds = 4.0;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

constexpr double largest = std::numeric_limits<double>::max();

// (t - t0) / (t1 - t0) for t0 < t1, also where the differences overflow (halving is exact).
double shareOfSpan(double t, double t0, double t1)
{
    const double into = t - t0;
    const double span = t1 - t0;
    if (std::isfinite(into) && std::isfinite(span))
        return into / span;
    return (t / 2 - t0 / 2) / (t1 / 2 - t0 / 2);
}

// a + (b - a) * s, finite for any finite a and b and any s but NaN: a difference that overflows is
// blended instead, and an extrapolation past the double range stops at its end.
double along(double a, double b, double s)
{
    const double d = b - a;
    if (d == 0 || std::isnan(s))
        return a + d * s;
    if (std::isfinite(d))
        return std::clamp(a + d * s, -largest, largest);
    if (s >= 0 && s <= 1)
        return a * (1 - s) + b * s; // b - a overflowed, so a and b have opposite signs
    return (s > 1) == (d > 0) ? largest : -largest;
}

QPointF along(QPointF a, QPointF b, double s)
{
    return {along(a.x(), b.x(), s), along(a.y(), b.y(), s)};
}

} // namespace

std::uint64_t CursorSmoother::ContentId::fresh()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

bool isMove(const CursorEvent& e)
{
    return e.event == CursorEventKind::move;
}

} // namespace

CursorSmoother::CursorSmoother(std::span<const CursorEvent> events)
{
    m_samples.reserve(std::size_t(std::ranges::count_if(events, isMove)));
    for (const CursorEvent& e : events) {
        if (isMove(e))
            m_samples.push_back(e);
    }
    index();
}

CursorSmoother::CursorSmoother(std::vector<CursorEvent>&& events)
    : m_samples(std::move(events))
{
    std::erase_if(m_samples, [](const CursorEvent& e) { return !isMove(e); });
    index();
}

void CursorSmoother::index()
{
    const auto earlier = [](const CursorEvent& a, const CursorEvent& b) { return lessNaNLast(a.timestamp, b.timestamp); };
    if (!std::is_sorted(m_samples.begin(), m_samples.end(), earlier))
        std::stable_sort(m_samples.begin(), m_samples.end(), earlier);

    // About two samples per slice over the finite part of the recording.
    const auto lastFinite = std::find_if(m_samples.rbegin(), m_samples.rend(),
                                         [](const CursorEvent& e) { return std::isfinite(e.timestamp); });
    if (m_samples.size() < 4 || m_samples.size() > std::numeric_limits<std::uint32_t>::max()
        || lastFinite == m_samples.rend() || !std::isfinite(time(0)))
        return;
    const double span = lastFinite->timestamp - time(0);
    const std::size_t slices = m_samples.size() / 2;
    if (!(span > 0) || !std::isfinite(span))
        return;
    m_sliceOrigin = time(0);
    m_slicesPerSecond = double(slices) / span;
    m_sliceSegments.reserve(slices + 1);
    for (std::size_t k = 0; k <= slices; ++k)
        m_sliceSegments.push_back(std::uint32_t(binarySegmentStart(m_sliceOrigin + double(k) / m_slicesPerSecond)));
}

std::size_t CursorSmoother::segmentStart(double t) const
{
    if (!m_sliceSegments.empty()) {
        const double slice = (t - m_sliceOrigin) * m_slicesPerSecond;
        if (slice >= 0 && slice < double(m_sliceSegments.size()))
            return segmentStartNear(m_sliceSegments[std::size_t(slice)], t, /*searchWhenFar=*/false);
    }
    return binarySegmentStart(t);
}

std::size_t CursorSmoother::binarySegmentStart(double t) const
{
    std::size_t low = 0;
    std::size_t high = m_samples.size() - 1;
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (time(mid) <= t)
            low = mid;
        else
            high = mid;
    }
    return low;
}

std::size_t CursorSmoother::segmentStartNear(std::size_t hint, double t, bool searchWhenFar) const
{
    // Times near the hint are a few samples away; a far one is searched for instead.
    constexpr int maximumSteps = 8;
    if (m_samples.size() < 2 || std::isnan(t))
        return binarySegmentStart(t);
    const std::size_t lastStart = m_samples.size() - 2;
    std::size_t low = std::min(hint, lastStart);
    for (int step = 0; step < maximumSteps; ++step) {
        if (low > 0 && !(time(low) <= t))
            --low;
        else if (low < lastStart && time(low + 1) <= t)
            ++low;
        else
            return low;
    }
    return searchWhenFar ? segmentStart(t) : binarySegmentStart(t);
}

QPointF CursorSmoother::interpolatedInSegment(std::size_t low, double t) const
{
    const std::size_t high = std::min(low + 1, m_samples.size() - 1);
    const double span = time(high) - time(low);
    const QPointF a = samplePosition(low);
    if (!(span > 0))
        return a;
    return along(a, samplePosition(high), shareOfSpan(t, time(low), time(high)));
}

QPointF CursorSmoother::interpolatedPosition(double t) const
{
    return interpolatedInSegment(segmentStart(t), t);
}

QPointF CursorSmoother::clampedPosition(double u) const
{
    if (time(0) >= u)
        return samplePosition(0);
    if (m_samples.back().timestamp <= u)
        return samplePosition(m_samples.size() - 1);
    return interpolatedPosition(u);
}

QPointF CursorSmoother::clampedPositionNear(std::size_t hint, double u) const
{
    if (time(0) >= u)
        return samplePosition(0);
    if (m_samples.back().timestamp <= u)
        return samplePosition(m_samples.size() - 1);
    return interpolatedInSegment(segmentStartNear(hint, u), u);
}

std::optional<QPointF> CursorSmoother::smoothedPosition(double t, CursorSmoothingLevel level) const
{
    if (m_samples.empty())
        return std::nullopt;
    if (time(0) >= t)
        return samplePosition(0);
    if (m_samples.back().timestamp <= t)
        return samplePosition(m_samples.size() - 1);
    const std::size_t low = segmentStart(t);
    const QPointF p = interpolatedInSegment(low, t);
    const SmoothingWindow window = smoothingWindow(level);
    if (window.halfWindowSeconds <= 0)
        return p;
    const QPointF a = clampedPositionNear(low, t - window.halfWindowSeconds);
    const QPointF b = clampedPositionNear(low, t + window.halfWindowSeconds);
    // (2p + a + b) / 4, scaled first so that no sum overflows.
    return along(p, p / 2 + a / 4 + b / 4, window.weight);
}

QPointF CursorSmoother::loopedBack(QPointF p, double t, const CursorSettings& settings, double duration) const
{
    if (!settings.effectiveLoopPosition() || m_samples.empty() || !(duration > 0))
        return p;
    const double share = duration * loopBackShare;
    double stretch = loopBackMaximumSeconds;
    bool inside = t >= duration - loopBackMaximumSeconds;
    if (share < loopBackMaximumSeconds) {
        stretch = share;
        inside = stretch > 0 && t >= duration - stretch;
    }
    if (!inside)
        return p;
    const double s = std::clamp((t - (duration - stretch)) / stretch, 0.0, 1.0);
    const double e = s * s * (3 - 2 * s);
    return along(p, samplePosition(0), e);
}

std::optional<QPointF> CursorSmoother::position(double t, const CursorSettings& settings, double duration) const
{
    const auto p = smoothedPosition(t, settings.effectiveSmoothingLevel());
    if (!p)
        return std::nullopt;
    return loopedBack(*p, t, settings, duration);
}

std::vector<CursorTrailSample> CursorSmoother::trailSamples(double t, const CursorSettings& settings,
                                                            double duration) const
{
    const std::span<const TrailEcho> echoes = trailEchoes(settings.effectiveTrailLevel());
    if (echoes.empty())
        return {};
    const auto p0 = position(t, settings, duration);
    if (!p0)
        return {};
    std::vector<CursorTrailSample> trail;
    QPointF previous = *p0;
    for (const TrailEcho& echo : echoes) {
        const double u = std::max(t - echo.offsetSeconds, 0.0);
        const auto smoothed = smoothedPosition(u, settings.effectiveSmoothingLevel());
        if (!smoothed)
            continue;
        const QPointF q = loopedBack(*smoothed, u, settings, duration);
        const QPointF d = q - previous;
        if (QPointF::dotProduct(d, d) >= minimumEchoDistanceSquared) {
            trail.push_back({q, echo.opacity, echo.motionIntensity});
            previous = q;
        }
    }
    std::reverse(trail.begin(), trail.end());
    return trail;
}

std::ptrdiff_t CursorSmoother::lastSampleIndex(double t) const
{
    const double above = std::isfinite(t) ? std::nextafter(t, std::numeric_limits<double>::infinity()) : t;
    const auto first = std::ranges::lower_bound(m_samples, above, lessNaNLast, &CursorEvent::timestamp);
    return (first - m_samples.begin()) - 1;
}

double CursorSmoother::stationaryDuration(double t) const
{
    if (m_samples.empty() || std::isnan(t))
        return 0;
    const QPointF p = clampedPosition(t);
    std::ptrdiff_t i = std::min<std::ptrdiff_t>(std::ptrdiff_t(m_samples.size()) - 1, lastSampleIndex(t));
    if (i < 0 || !(distance(samplePosition(std::size_t(i)), p) <= restRadius))
        return 0;
    double total = 0;
    double previousTime = t;
    while (true) {
        total = std::min(total + (previousTime - time(std::size_t(i))), largest);
        previousTime = time(std::size_t(i));
        if (i == 0 || total >= restSearchLimitSeconds || !(distance(samplePosition(std::size_t(i - 1)), p) <= restRadius))
            return total;
        --i;
    }
}

} // namespace pal
