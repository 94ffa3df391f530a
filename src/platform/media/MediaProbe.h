#pragma once
// What a media file holds, read from its header without decoding pictures or sound.

#include "platform/media/MediaError.h"
#include "platform/media/MediaOpenOptions.h"
#include "platform/media/MediaTime.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace pal {

struct VideoTrackInfo {
    int streamIndex = 0;
    // Stored pixel size, before the display rotation.
    int width = 0;
    int height = 0;
    // Clockwise rotation to apply for display, in degrees within [0, 360).
    int rotationDegrees = 0;
    // The rate that represents every frame time exactly, and frames over duration; 0 when unknown.
    double nominalFrameRate = 0;
    double averageFrameRate = 0;
    std::optional<MediaTime> firstSampleTime;
    // Width of a stored pixel over its height; 1 unless the file says otherwise.
    double sampleAspectRatio = 1;

    bool operator==(const VideoTrackInfo&) const = default;
};

struct AudioTrackInfo {
    int streamIndex = 0;
    int sampleRate = 0;
    int channelCount = 0;

    bool operator==(const AudioTrackInfo&) const = default;
};

struct MediaAssetInfo {
    // Absent when the file doesn't say; may be zero or negative in a damaged file.
    std::optional<MediaTime> duration;
    // Cover art is not a video track.
    std::vector<VideoTrackInfo> videoTracks;
    std::vector<AudioTrackInfo> audioTracks;

    bool hasTrack(MediaType type) const
    {
        return type == MediaType::video ? !videoTracks.empty() : !audioTracks.empty();
    }
    bool operator==(const MediaAssetInfo&) const = default;
};

// Opens the local file at an absolute path and reads what it holds. Safe to call on any thread.
std::expected<MediaAssetInfo, MediaError> probeMedia(const std::filesystem::path& path,
                                                     const MediaOpenOptions& options = {});

// How far a movie's pictures really go. A movie cut short (a crash, a copy that stopped) keeps
// the whole length its header was written with and fails part-way; a fragmented one states only
// the fragments it holds, maybe with a torn one at the end. Only reading every packet tells.
struct ReadableVideoExtent {
    // Every picture shown before this time can be had.
    MediaTime end;
    // Reading stopped at a torn, missing or unreadable packet; false when the file ended cleanly.
    bool cutShort = false;

    bool operator==(const ReadableVideoExtent&) const = default;
};

// Reads the packets of the first video track (never decoding them) up to the first damaged one or
// the end. Fails only when the file can't be opened or has no video track. Safe on any thread.
std::expected<ReadableVideoExtent, MediaError> readableVideoExtent(const std::filesystem::path& path,
                                                                   const MediaOpenOptions& options = {});

} // namespace pal
