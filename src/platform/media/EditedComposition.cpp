#include "platform/media/EditedComposition.h"

#include <algorithm>
#include <cmath>

namespace pal {

EditedComposition EditedComposition::wholeFile(std::filesystem::path source, MediaTime start, MediaTime end)
{
    EditedComposition composition(std::move(source));
    const auto ticks = MediaTime::fromSeconds(end.seconds() - start.seconds());
    if (ticks && ticks->value > 0)
        composition.appendMedia(start, end, ticks->value);
    return composition;
}

void EditedComposition::append(CompositionSegment::Kind kind, MediaTime start, MediaTime end, std::int64_t ticks)
{
    if (ticks <= 0)
        return;
    const std::int64_t from = durationTicks();
    m_segments.push_back(CompositionSegment{kind, from, from + ticks, start, end});
}

void EditedComposition::appendEmpty(std::int64_t ticks)
{
    append(CompositionSegment::Kind::empty, {}, {}, ticks);
}

void EditedComposition::appendMedia(MediaTime sourceStart, MediaTime sourceEnd, std::int64_t ticks)
{
    append(CompositionSegment::Kind::media, sourceStart, sourceEnd, ticks);
}

void EditedComposition::appendHold(MediaTime sourceInstant, std::int64_t ticks)
{
    append(CompositionSegment::Kind::hold, sourceInstant, sourceInstant, ticks);
}

std::optional<std::size_t> EditedComposition::segmentIndexAt(double timelineSeconds) const
{
    if (m_segments.empty() || !(timelineSeconds >= 0) || timelineSeconds > durationSeconds())
        return std::nullopt;
    const double ticks = timelineSeconds * ticksPerSecond;
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), ticks,
                                        [](double t, const CompositionSegment& s) { return t < double(s.timelineEnd); });
    if (after == m_segments.end())
        return m_segments.size() - 1;
    return std::size_t(after - m_segments.begin());
}

std::optional<CompositionSourcePosition> EditedComposition::sourcePosition(double timelineSeconds) const
{
    const auto index = segmentIndexAt(timelineSeconds);
    if (!index)
        return std::nullopt;
    const CompositionSegment& segment = m_segments[*index];
    switch (segment.kind) {
    case CompositionSegment::Kind::empty:
        return std::nullopt;
    case CompositionSegment::Kind::hold:
        return CompositionSourcePosition{*index, segment.sourceStart.seconds(), true};
    case CompositionSegment::Kind::media:
        break;
    }
    const double span = double(segment.timelineEnd - segment.timelineStart);
    const double fraction = std::clamp((timelineSeconds * ticksPerSecond - double(segment.timelineStart)) / span, 0.0, 1.0);
    const double start = segment.sourceStart.seconds();
    const double length = segment.sourceEnd.seconds() - start;
    return CompositionSourcePosition{*index, start + fraction * length, false};
}

double EditedComposition::timelineSeconds(std::size_t segmentIndex, double sourceSeconds) const
{
    const CompositionSegment& segment = m_segments.at(segmentIndex);
    const double from = double(segment.timelineStart) / ticksPerSecond;
    const double to = double(segment.timelineEnd) / ticksPerSecond;
    if (segment.kind != CompositionSegment::Kind::media)
        return from;
    const double start = segment.sourceStart.seconds();
    const double length = segment.sourceEnd.seconds() - start;
    if (!(length > 0))
        return from;
    return std::clamp(from + (sourceSeconds - start) / length * (to - from), from, to);
}

} // namespace pal
