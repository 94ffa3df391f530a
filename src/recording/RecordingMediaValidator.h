#pragma once
// Whether a recorded or imported media file of a package can be used. The screen recording (or an
// imported video) must pass the required check, whose failure ends the operation; every other file
// is optional and is left out when it fails.

#include "platform/media/MediaError.h"
#include "platform/media/MediaOpenOptions.h"

#include <QCoroTask>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pal {

struct RecordingMediaValidationError {
    enum class Kind {
        fileMissing,
        missingTrack, // of `trackType`
        invalidDuration,
        invalidVideoDimensions,
        unreadable, // the media layer's own failure, in `mediaError`
    };
    Kind kind = Kind::fileMissing;
    MediaType trackType = MediaType::video;
    MediaError mediaError = MediaError::damaged;

    static RecordingMediaValidationError missingTrack(MediaType type) { return {Kind::missingTrack, type}; }
    static RecordingMediaValidationError unreadable(MediaError error) { return {Kind::unreadable, MediaType::video, error}; }

    std::string description() const;
    // Two errors of one kind are equal; a missing track also compares its type, an unreadable file its cause.
    bool operator==(const RecordingMediaValidationError& other) const;
};

struct ValidatedVideoInfo {
    double duration = 0; // seconds
    double width = 0;    // of the first video track as shown: turned and with its pixel shape applied
    double height = 0;
    double nominalFrameRate = 0;

    bool operator==(const ValidatedVideoInfo&) const = default;
};

class RecordingMediaValidator {
public:
    // The file must exist, hold a video track, last a finite time above zero and show a picture of
    // finite, positive size. Reads only the file's header; blocks, so keep it off the main thread.
    static std::expected<ValidatedVideoInfo, RecordingMediaValidationError> validateVideo(
        const std::filesystem::path& path, const MediaOpenOptions& options = {});

    // True when the file has a track of the type and a finite duration above zero. Never fails: a
    // missing file, a missing track or a bad duration is simply false; a file that can't be loaded
    // is false and logged. Reads the file's header, so it blocks: keep it off the main thread.
    static bool isUsableOptionalMedia(const std::filesystem::path& path, MediaType type);

    // The same checks on the thread pool, for a coroutine on the main thread.
    static QCoro::Task<std::expected<ValidatedVideoInfo, RecordingMediaValidationError>> validateVideoAsync(
        std::filesystem::path path);
    static QCoro::Task<bool> isUsableOptionalMediaAsync(std::filesystem::path path, MediaType type);
};

} // namespace pal
