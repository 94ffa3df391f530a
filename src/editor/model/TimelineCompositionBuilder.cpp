#include "editor/model/TimelineCompositionBuilder.h"

#include "platform/media/MediaProbe.h"
#include "render/CameraLeadingFrameTiming.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double minimumRunLengthSeconds = 0.000001;

std::int64_t gridTicks(double seconds)
{
    const auto time = MediaTime::fromSeconds(seconds);
    return time ? time->value : 0;
}

MediaTime gridTime(double seconds)
{
    return MediaTime::fromSeconds(seconds).value_or(MediaTime{});
}

std::unexpected<TimelineCompositionError> cancelled()
{
    return std::unexpected(TimelineCompositionError{TimelineCompositionError::Kind::cancelled, MediaError::cancelled});
}

} // namespace

std::string TimelineCompositionError::description() const
{
    switch (kind) {
    case Kind::cancelled: return "The timeline build was cancelled.";
    case Kind::fileReadCorruptFile: return "The file couldn't be opened because it isn't in the correct format.";
    case Kind::media: break;
    }
    return std::string(mediaErrorDescription(media));
}

TimelineCompositionResult layoutTimelineComposition(const std::filesystem::path& source, const TimelineMapper& mapper,
                                                    std::optional<double> total, const TimelineSourceFacts& facts,
                                                    std::stop_token stop)
{
    const double wanted = total.value_or(mapper.timelineDuration());
    const double length = std::isnan(wanted) ? 0.0 : std::max(0.0, wanted);
    const std::int64_t lengthTicks = gridTicks(length);
    EditedComposition composition(source);
    std::int64_t cursor = 0;

    for (const TimelineMapper::Run& run : mapper.runs()) {
        if (run.timelineStart >= length)
            continue;
        if (stop.stop_requested())
            return cancelled();
        const double end = std::min(length, run.timelineEnd);
        if (run.timelineStart >= end)
            continue;
        const std::int64_t endTicks = gridTicks(end);
        if (endTicks <= cursor)
            continue;
        if (run.isGap) {
            composition.appendEmpty(endTicks - cursor);
            cursor = endTicks;
            continue;
        }

        const double runLength = std::max(run.timelineEnd - run.timelineStart, minimumRunLengthSeconds);
        const double sourceLength = std::max(0.0, run.sourceEnd - run.sourceStart);
        const double mappedEnd = run.sourceStart + (end - run.timelineStart) / runLength * sourceLength;
        const double from = std::max(run.sourceStart, facts.origin);
        const double to = std::min(facts.mediaEnd, mappedEnd);

        // Source seconds before the first picture show that picture, for as long as they last.
        const double lead = std::max(0.0, std::min(facts.origin, mappedEnd) - run.sourceStart);
        const double slotSeconds = double(endTicks - cursor) / EditedComposition::ticksPerSecond;
        const double leadFill = std::min(lead / run.speed, slotSeconds);
        if (leadFill > 0 && facts.origin < facts.mediaEnd) {
            const std::int64_t fillEnd = std::min(endTicks, cursor + gridTicks(leadFill));
            if (fillEnd > cursor) {
                composition.appendHold(gridTime(facts.origin), fillEnd - cursor);
                cursor = fillEnd;
            }
        }

        if (from < to && endTicks > cursor) {
            // Played at the run's own speed; when the file ends first, its last picture holds.
            std::int64_t mediaEndTicks = endTicks;
            if (to < mappedEnd && sourceLength > 0) {
                const double span = (to - from) * runLength / sourceLength;
                mediaEndTicks = std::clamp(cursor + gridTicks(span), cursor + 1, endTicks);
            }
            const MediaTime sourceStart = gridTime(from);
            const MediaTime sourceEnd{sourceStart.value + gridTicks(to - from), sourceStart.timescale};
            composition.appendMedia(sourceStart, sourceEnd, mediaEndTicks - cursor);
            cursor = mediaEndTicks;
            if (cursor < endTicks) {
                composition.appendHold(gridTime(to), endTicks - cursor);
                cursor = endTicks;
            }
        } else if (endTicks > cursor) {
            composition.appendEmpty(endTicks - cursor);
            cursor = endTicks;
        }
    }

    if (stop.stop_requested())
        return cancelled();
    if (composition.durationTicks() < lengthTicks)
        composition.appendEmpty(lengthTicks - composition.durationTicks());
    return composition;
}

TimelineCompositionResult makeTimelinePlayerItem(const std::filesystem::path& url, const TimelineMapper& mapper,
                                                 std::optional<double> timelineDuration, bool isCamera,
                                                 std::stop_token stop)
{
    MediaOpenOptions options;
    options.stopToken = stop;
    const auto info = probeMedia(url, options);
    if (!info) {
        if (info.error() == MediaError::cancelled)
            return cancelled();
        return std::unexpected(TimelineCompositionError{TimelineCompositionError::Kind::media, info.error()});
    }
    if (info->videoTracks.empty() || !info->duration || !(info->duration->seconds() > 0))
        return std::unexpected(TimelineCompositionError{TimelineCompositionError::Kind::fileReadCorruptFile,
                                                        MediaError::noVideoTrack});
    if (stop.stop_requested())
        return cancelled();

    TimelineSourceFacts facts{0.0, info->duration->seconds()};
    if (isCamera) {
        const auto timing = CameraLeadingFrameTiming::read(url, stop);
        if (stop.stop_requested())
            return cancelled();
        if (timing && *timing)
            facts.origin = (*timing)->firstSampleTime.seconds();
    }
    return layoutTimelineComposition(url, mapper, timelineDuration, facts, stop);
}

} // namespace pal
