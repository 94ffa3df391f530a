#pragma once
// One video file laid out on an edited timeline: a list of segments that tile the timeline from 0,
// each empty time, a stretch of the file played at the speed that fits it into its span, or one
// picture of the file held over the span. Segment bounds are ticks of 1/600 s, so long lists of
// pieces never gather rounding errors. A plain value: players share it read-only across threads.

#include "platform/media/MediaTime.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace pal {

struct CompositionSegment {
    enum class Kind { empty, media, hold };

    Kind kind = Kind::empty;
    std::int64_t timelineStart = 0; // ticks of 1/600 s
    std::int64_t timelineEnd = 0;
    // media: the file's range shown over the span; hold: the instant whose picture is held (both equal).
    MediaTime sourceStart;
    MediaTime sourceEnd;

    bool operator==(const CompositionSegment&) const = default;
};

// Where a timeline instant falls in the file.
struct CompositionSourcePosition {
    std::size_t segmentIndex = 0;
    double sourceSeconds = 0;
    bool held = false;

    bool operator==(const CompositionSourcePosition&) const = default;
};

class EditedComposition {
public:
    static constexpr std::int32_t ticksPerSecond = MediaTime::preferredTimescale;

    EditedComposition() = default;
    explicit EditedComposition(std::filesystem::path source) : m_source(std::move(source)) {}

    // The file as it is, from its first instant to its last, on a timeline of the same length.
    static EditedComposition wholeFile(std::filesystem::path source, MediaTime start, MediaTime end);

    // Each append starts where the timeline ends now; a span of no ticks is left out.
    void appendEmpty(std::int64_t ticks);
    void appendMedia(MediaTime sourceStart, MediaTime sourceEnd, std::int64_t ticks);
    void appendHold(MediaTime sourceInstant, std::int64_t ticks);

    const std::filesystem::path& source() const { return m_source; }
    const std::vector<CompositionSegment>& segments() const { return m_segments; }
    std::int64_t durationTicks() const { return m_segments.empty() ? 0 : m_segments.back().timelineEnd; }
    double durationSeconds() const { return double(durationTicks()) / ticksPerSecond; }

    // The segment holding a timeline instant: the last one for the very end, none before 0, past the
    // end or without segments.
    std::optional<std::size_t> segmentIndexAt(double timelineSeconds) const;
    // Nothing in empty time and outside the timeline.
    std::optional<CompositionSourcePosition> sourcePosition(double timelineSeconds) const;
    // The timeline instant at which a file instant shows inside a media segment (clamped to it).
    double timelineSeconds(std::size_t segmentIndex, double sourceSeconds) const;

    bool operator==(const EditedComposition&) const = default;

private:
    void append(CompositionSegment::Kind kind, MediaTime start, MediaTime end, std::int64_t ticks);

    std::filesystem::path m_source;
    std::vector<CompositionSegment> m_segments;
};

} // namespace pal
