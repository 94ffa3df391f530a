#pragma once
// The first sample of a movie's first video track, read from the container without decoding: when
// it is presented, how long it lasts, and where the track's first shown edit begins.

#include "platform/media/MediaError.h"
#include "platform/media/MediaOpenOptions.h"
#include "platform/media/MediaTime.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace pal {

struct LeadingVideoSample {
    // As the demuxer hands the sample out: the edit list already applied, and for a sample the
    // edit list only partly shows, the time it would start at.
    MediaTime presentationTime;
    // Absent when the file doesn't say.
    std::optional<MediaTime> duration;
    // Start of the first edit that shows media (mov/mp4 family only; absent without an edit list).
    std::optional<MediaTime> firstShownEditStart;

    bool operator==(const LeadingVideoSample&) const = default;
};

// Nothing when the video track holds no sample. Fails with noVideoTrack for a file without video,
// with the reason the media layer refuses a track it doesn't read (unsupportedCodec,
// pictureTooLarge), cancelled when the options' stop token asks for it, or as opening fails.
std::expected<std::optional<LeadingVideoSample>, MediaError> readLeadingVideoSample(const std::filesystem::path& path,
                                                                                   const MediaOpenOptions& options = {});

} // namespace pal
