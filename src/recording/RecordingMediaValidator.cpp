#include "recording/RecordingMediaValidator.h"

#include "platform/log/AppLog.h"
#include "platform/media/MediaProbe.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <system_error>

namespace pal {

std::string RecordingMediaValidationError::description() const
{
    switch (kind) {
    case Kind::fileMissing: return "The media file is missing.";
    case Kind::missingTrack:
        return std::string("The media file has no ") + (trackType == MediaType::video ? "video" : "audio") + " track.";
    case Kind::invalidDuration: return "The media duration is invalid.";
    case Kind::invalidVideoDimensions: return "The video dimensions are invalid.";
    case Kind::unreadable: return std::string(mediaErrorDescription(mediaError));
    }
    return {};
}

bool RecordingMediaValidationError::operator==(const RecordingMediaValidationError& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::missingTrack)
        return trackType == other.trackType;
    if (kind == Kind::unreadable)
        return mediaError == other.mediaError;
    return true;
}

std::expected<ValidatedVideoInfo, RecordingMediaValidationError> RecordingMediaValidator::validateVideo(
    const std::filesystem::path& path, const MediaOpenOptions& options)
{
    using Error = RecordingMediaValidationError;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return std::unexpected(Error{Error::Kind::fileMissing});
    const auto info = probeMedia(path, options);
    if (!info) {
        if (info.error() == MediaError::fileMissing)
            return std::unexpected(Error{Error::Kind::fileMissing});
        if (info.error() == MediaError::noVideoTrack)
            return std::unexpected(Error::missingTrack(MediaType::video));
        return std::unexpected(Error::unreadable(info.error()));
    }
    if (info->videoTracks.empty())
        return std::unexpected(Error::missingTrack(MediaType::video));
    const VideoTrackInfo& track = info->videoTracks.front();

    const double duration = info->duration ? info->duration->seconds() : 0.0;
    if (!(std::isfinite(duration) && duration > 0))
        return std::unexpected(Error{Error::Kind::invalidDuration});

    double width = double(track.width) * track.sampleAspectRatio;
    double height = double(track.height);
    if (track.rotationDegrees == 90 || track.rotationDegrees == 270)
        std::swap(width, height);
    if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0))
        return std::unexpected(Error{Error::Kind::invalidVideoDimensions});

    return ValidatedVideoInfo{duration, width, height, track.nominalFrameRate};
}

bool RecordingMediaValidator::isUsableOptionalMedia(const std::filesystem::path& path, MediaType type)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    const auto info = probeMedia(path);
    if (!info) {
        AppLog::error(LogCategory::project, "Ignoring invalid optional media at %{private}s: %{public}s",
                      {path, mediaErrorDescription(info.error())});
        return false;
    }
    if (!info->hasTrack(type))
        return false;
    if (!info->duration)
        return false;
    const double seconds = info->duration->seconds();
    return std::isfinite(seconds) && seconds > 0;
}

namespace {

// Kept out of the coroutines: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<bool> checkOnThreadPool(const std::filesystem::path& path, MediaType type)
{
    return QtConcurrent::run([path, type] { return RecordingMediaValidator::isUsableOptionalMedia(path, type); });
}

QFuture<std::expected<ValidatedVideoInfo, RecordingMediaValidationError>> validateOnThreadPool(const std::filesystem::path& path)
{
    return QtConcurrent::run([path] { return RecordingMediaValidator::validateVideo(path); });
}

} // namespace

QCoro::Task<std::expected<ValidatedVideoInfo, RecordingMediaValidationError>> RecordingMediaValidator::validateVideoAsync(
    std::filesystem::path path)
{
    auto check = validateOnThreadPool(path);
    auto result = co_await check;
    co_return result;
}

QCoro::Task<bool> RecordingMediaValidator::isUsableOptionalMediaAsync(std::filesystem::path path, MediaType type)
{
    QFuture<bool> check = checkOnThreadPool(path, type);
    const bool usable = co_await check;
    co_return usable;
}

} // namespace pal
