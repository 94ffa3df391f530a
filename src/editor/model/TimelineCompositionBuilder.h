#pragma once
// Lays one recorded video file over the runs of a timeline mapper, as the editor's players play it:
// each piece of the recording at its place on the edited timeline and at its speed, gaps as empty
// time, the part of a camera piece before the camera's first picture showing that picture, and
// the whole padded to the timeline's length. Every run ends at its own timeline end on the 1/600 s
// grid, so rounding never adds up over many pieces.
//
// A piece whose source reaches past the end of the file plays what the file has at the piece's own
// speed and then holds the file's last picture, as an export shows it.

#include "platform/media/EditedComposition.h"
#include "platform/media/MediaError.h"
#include "project/TimelineMapper.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace pal {

// What the layout needs to know of the file.
struct TimelineSourceFacts {
    // Source time of the file's first picture: the camera's first sample, else the track's start.
    double origin = 0;
    // End of the video track.
    double mediaEnd = 0;
};

struct TimelineCompositionError {
    enum class Kind {
        cancelled,
        fileReadCorruptFile, // no video track, or no length
        media,               // the file can't be read: `media` says why
    };
    Kind kind = Kind::media;
    MediaError media = MediaError::damaged;

    std::string description() const;
    bool operator==(const TimelineCompositionError&) const = default;
};

using TimelineCompositionResult = std::expected<EditedComposition, TimelineCompositionError>;

// The layout alone. total: the timeline length (absent: the mapper's); a length that isn't a
// positive number lays out nothing. Fails only as cancelled, checked before each run.
TimelineCompositionResult layoutTimelineComposition(const std::filesystem::path& source, const TimelineMapper& mapper,
                                                    std::optional<double> total, const TimelineSourceFacts& facts,
                                                    std::stop_token stop = {});

// Reads the file's facts (and for a camera recording its first sample's timing; a failure there
// counts as no timing) and lays it out. Blocking; run it away from the GUI thread.
TimelineCompositionResult makeTimelinePlayerItem(const std::filesystem::path& url, const TimelineMapper& mapper,
                                                 std::optional<double> timelineDuration, bool isCamera,
                                                 std::stop_token stop = {});

} // namespace pal
