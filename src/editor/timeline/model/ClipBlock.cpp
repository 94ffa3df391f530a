#include "editor/timeline/model/ClipBlock.h"

#include "editor/timeline/model/TimelineLabels.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {
namespace ClipBlock {
namespace {

double unitLevel(const LevelScale& level, double sourceTime)
{
    const double v = level ? level(sourceTime) : 1.0;
    return v > 0 ? std::min(v, 1.0) : 0.0; // NaN as 0
}

// The nearest whole number (halves away from zero) of a peak position, kept within [0, n].
std::size_t peakIndex(double position, std::size_t n)
{
    const double rounded = std::round(position);
    if (!(rounded > 0))
        return 0;
    return rounded >= double(n) ? n : std::size_t(rounded);
}

} // namespace

Placement placement(const TimelineMapper::Run& run, const TimelineGeometry& geometry)
{
    const double startX = geometry.xForTime(run.timelineStart);
    const double endX = geometry.xForTime(run.timelineEnd);
    const double width = endX - startX;
    return {startX, width > minimumWidth ? width : minimumWidth};
}

PeakRange waveformPeakRange(const TimelineMapper::Run& run, std::size_t peakCount, double sourceDuration)
{
    const double n = double(peakCount);
    const std::size_t lo = peakIndex(run.sourceStart / sourceDuration * n, peakCount);
    const std::size_t hi = peakIndex(run.sourceEnd / sourceDuration * n, peakCount);
    return {lo, std::max(hi, lo)};
}

std::vector<BlockBar> waveformBars(const TimelineMapper::Run& run, double blockWidth, double trackHeight,
                                   std::span<const float> peaks, double sourceDuration, const LevelScale& level,
                                   double devicePixelRatio, double visibleFrom, double visibleTo)
{
    std::vector<BlockBar> bars;
    if (peaks.empty() || !(sourceDuration > 0) || !(blockWidth > 0))
        return bars;
    const PeakRange range = waveformPeakRange(run, peaks.size(), sourceDuration);
    const std::size_t m = range.count();
    if (m == 0)
        return bars;
    const double md = double(m);
    const double barWidth = std::max(blockWidth / md - 1, 1.5);
    const double span = std::max(run.sourceEnd - run.sourceStart, 0.0);
    const double mid = trackHeight / 2;

    // Only the peaks whose bars can reach the visible stretch.
    const double firstVisible = std::floor((visibleFrom - barWidth) / blockWidth * md);
    const double lastVisible = std::ceil(visibleTo / blockWidth * md) + 1;
    const std::size_t from = firstVisible > 0 ? std::size_t(std::min(firstVisible, md)) : 0;
    const std::size_t to = lastVisible > 0 ? std::size_t(std::min(lastVisible, md)) : 0;

    auto addBar = [&](std::size_t i, double peak, double levelAt) {
        const double f = double(i) / md;
        const double half = (trackHeight - 12) * levelAt * peak * 0.5;
        if (half > 0.25)
            bars.push_back({f * blockWidth, mid - half, barWidth, 2 * half});
    };

    const double columns = blockWidth * (devicePixelRatio > 0 ? devicePixelRatio : 1.0);
    if (md <= columns) {
        for (std::size_t i = from; i < to; ++i) {
            const double f = double(i) / md;
            addBar(i, peaks[range.lo + i], unitLevel(level, run.sourceStart + span * f));
        }
        return bars;
    }
    // Denser than the pixels: the highest peak of each column.
    std::size_t i = from;
    while (i < to) {
        const double column = std::floor(double(i) / md * columns);
        const std::size_t first = i;
        float highest = peaks[range.lo + i];
        ++i;
        while (i < to && std::floor(double(i) / md * columns) == column) {
            highest = std::max(highest, peaks[range.lo + i]);
            ++i;
        }
        addBar(first, highest, unitLevel(level, run.sourceStart + span * (double(first) / md)));
    }
    return bars;
}

std::vector<QPointF> clickMarkers(const TimelineMapper::Run& run, double blockWidth, double trackHeight,
                                  std::span<const double> clickTimes)
{
    std::vector<QPointF> markers;
    const double sourceSpan = run.sourceEnd - run.sourceStart > 0.001 ? run.sourceEnd - run.sourceStart : 0.001;
    for (const double t : clickTimes) {
        if (run.sourceStart <= t && t < run.sourceEnd)
            markers.emplace_back((t - run.sourceStart) / sourceSpan * blockWidth, trackHeight - 7);
    }
    return markers;
}

std::vector<BlockBar> keyBars(const TimelineMapper::Run& run, double blockWidth, double trackHeight,
                              std::span<const double> keyTimes, const LevelScale& level)
{
    std::vector<BlockBar> bars;
    const double sourceSpan = run.sourceEnd - run.sourceStart > 0.001 ? run.sourceEnd - run.sourceStart : 0.001;
    for (const double t : keyTimes) {
        if (!(run.sourceStart <= t && t < run.sourceEnd))
            continue;
        const double scaled = t * 97.31;
        const double jitter = (scaled - std::floor(scaled)) * 0.7 + 0.3;
        const double half = (trackHeight - 10) * unitLevel(level, t) * jitter * 0.5;
        if (half > 0.25)
            bars.push_back({(t - run.sourceStart) / sourceSpan * blockWidth, trackHeight / 2 - half, 1.5, 2 * half});
    }
    return bars;
}

std::optional<Badges> badges(double speed, bool hidesCursor, bool hasScreenMotion, double blockWidth)
{
    const bool changedSpeed = speed != 1.0;
    if (!(changedSpeed || hidesCursor || hasScreenMotion) || !(blockWidth > badgeMinimumBlockWidth))
        return std::nullopt;
    Badges b;
    if (changedSpeed)
        b.speed = speedLabel(speed);
    b.hidesCursor = hidesCursor;
    b.hasScreenMotion = hasScreenMotion;
    return b;
}

} // namespace ClipBlock

ClipBlockDrag::ClipBlockDrag(QPointF pressAt, bool canMove)
    : m_pressAt(pressAt)
    , m_canMove(canMove)
{
}

ClipBlockDrag::Step ClipBlockDrag::moveTo(QPointF at, const Block& block, const TimelineGeometry& geometry,
                                          const TimelineSmartGuideContext& guides)
{
    Step step;
    if (!m_canMove || !block.segmentID)
        return step;
    if (!m_originalStart) {
        step.cursor = LaneCursor::closedHand;
        m_originalStart = block.moveOrigin;
    }
    if (!(std::abs(at.x() - m_pressAt.x()) >= ClipBlock::moveDeadZone)) {
        step.guide = GuideUpdate::hide();
        return step;
    }
    const double proposed = *m_originalStart + geometry.timeBetween(m_pressAt.x(), at.x());
    std::vector<SnapOwner> excluded;
    if (block.owner)
        excluded.push_back(*block.owner);
    const double upper = std::max(geometry.duration - block.moveDuration, 0.0);
    const SnappedMove snapped =
        snappedMove(proposed, proposed + block.moveDuration, 0, upper, guides.geometry,
                    TimelineSmartGuideContext::snapThreshold, guides.targetList(), excluded);
    step.guide = GuideUpdate::show(snapped.guide);
    step.moveTo = snapped.start;
    return step;
}

ClipBlockDrag::End ClipBlockDrag::finish()
{
    m_originalStart.reset();
    End end;
    if (m_canMove)
        end.cursor = LaneCursor::openHand;
    return end;
}

} // namespace pal::timeline
