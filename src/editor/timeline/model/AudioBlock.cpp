#include "editor/timeline/model/AudioBlock.h"

#include "audio/AudioTimelineEngine.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {
namespace AudioBlock {

ClipBlock::Placement placement(double rangeLower, double rangeUpper, const TimelineGeometry& geometry)
{
    const double x0 = geometry.xForTime(rangeLower);
    const double x1 = geometry.xForTime(rangeUpper);
    const double w = x1 - x0;
    return {x0, w > minimumWidth ? w : minimumWidth};
}

std::vector<BlockBar> waveformBars(const AudioTrack& track, const AudioClip& clip, const AudioClip& waveformClip,
                                   std::span<const float> peaks, double assetDuration, double width, double height)
{
    std::vector<BlockBar> bars;
    if (peaks.empty() || !(assetDuration > 0))
        return bars;
    const double columns = std::floor(width * 0.5);
    int n = columns >= 1 ? int(std::min(columns, double(peaks.size()))) : 1;
    const double mid = height / 2;
    const double length = waveformClip.timelineEnd - waveformClip.timelineStart;
    for (int i = 0; i < n; ++i) {
        const double f = double(i) / n;
        const double t = length < 0 ? waveformClip.timelineStart : waveformClip.timelineStart + length * f;
        const double g = AudioTimelineEngine::clipGain(track, clip, t);
        const double sample = AudioTimelineEngine::waveformSample(i, n, waveformClip, peaks, assetDuration);
        const double h = (height - 10) * g * sample * 0.5;
        if (h > 0.25)
            bars.push_back({f * width, mid - h, 1.5, 2 * h});
    }
    return bars;
}

Badges badges(const AudioTrack& track, const AudioClip& clip, double width)
{
    return {track.isMuted || clip.isMuted, clip.loops && width > loopBadgeMinimumWidth};
}

} // namespace AudioBlock

AudioBlockDrag::AudioBlockDrag(QPointF pressAt, AudioClip clip, Uuid trackID, bool canMove)
    : m_pressAt(pressAt)
    , m_original(std::move(clip))
    , m_trackID(trackID)
    , m_canMove(canMove)
{
}

AudioBlockDrag::Step AudioBlockDrag::moveTo(QPointF at, const Bounds& bounds, const TimelineGeometry& geometry,
                                            const TimelineSmartGuideContext& guides)
{
    Step step;
    if (!m_canMove)
        return step;
    if (!m_started) {
        m_started = true;
        step.cursor = LaneCursor::closedHand;
    }
    if (!(std::abs(at.x() - m_pressAt.x()) >= AudioBlock::moveDeadZone)) {
        step.guide = GuideUpdate::hide();
        return step;
    }
    const AudioClip& base = m_original;
    const double moved = geometry.timeBetween(m_pressAt.x(), at.x());
    const double length = std::max(base.timelineEnd - base.timelineStart, 0.0);
    const double d = bounds.timelineDuration;
    const double lo = bounds.previousEnd ? std::max(*bounds.previousEnd, 0.0) : 0.0;
    const double hi = std::min(bounds.nextStart.value_or(d), d);
    const double maxStart = hi - length;
    const bool hasRoom = maxStart >= lo;

    AudioClip candidate = base;
    if (hasRoom) {
        const double s = std::min(std::max(base.timelineStart + moved, lo), maxStart);
        candidate.timelineStart = s;
        candidate.timelineEnd = s + length;
    }
    const SnapOwner excluded[] = {SnapOwner::audioClip(m_trackID, base.id)};
    const double candidateLength = candidate.timelineEnd - candidate.timelineStart;
    const SnappedMove snapped = snappedMove(candidate.timelineStart, candidate.timelineEnd, 0,
                                            std::max(d - candidateLength, 0.0), guides.geometry,
                                            TimelineSmartGuideContext::snapThreshold, guides.targetList(), excluded);
    if (hasRoom) {
        const double s = std::min(std::max(snapped.start, lo), maxStart);
        candidate.timelineStart = s;
        candidate.timelineEnd = s + length;
    }
    step.guide = GuideUpdate::show(snapped.guide);
    step.change = candidate;
    return step;
}

AudioBlockDrag::End AudioBlockDrag::finish()
{
    m_started = false;
    End end;
    if (m_canMove)
        end.cursor = LaneCursor::openHand;
    return end;
}

} // namespace pal::timeline
