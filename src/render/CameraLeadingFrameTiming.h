#pragma once
// When the first picture of a camera recording really shows: its first sample's presentation time,
// moved later to the start of the track's first shown edit when that starts later, and how long
// that sample lasts. Camera times before it are answered with that first picture.

#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QFuture>

#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace pal {

struct CameraLeadingFrameTiming {
    MediaTime firstSampleTime;
    std::optional<MediaTime> firstSampleDuration; // absent when the file doesn't say

    struct Error {
        enum class Kind {
            cancelled,
            fileReadCorruptFile, // no video track
            platform,            // the media layer's reason, in `media`
        };
        Kind kind = Kind::platform;
        MediaError media = MediaError::damaged;

        std::string description() const;
        bool operator==(const Error&) const = default;
    };

    using Result = std::expected<std::optional<CameraLeadingFrameTiming>, Error>;

    // Reads one sample's header on the calling thread, nothing decoded. Nothing when the video track
    // holds no sample. A stop request makes it fail with `cancelled`, also before the file is opened.
    static Result read(const std::filesystem::path& path, std::stop_token stop = {});
    // The same on the thread pool. The work is not tied to the caller: abandoning the future doesn't
    // stop it.
    static QFuture<Result> load(std::filesystem::path path);

    bool operator==(const CameraLeadingFrameTiming&) const = default;
};

} // namespace pal
