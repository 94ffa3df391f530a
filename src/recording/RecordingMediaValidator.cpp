#include "recording/RecordingMediaValidator.h"

#include "platform/log/AppLog.h"
#include "platform/media/MediaProbe.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <system_error>

namespace pal {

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

// Kept out of the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<bool> checkOnThreadPool(const std::filesystem::path& path, MediaType type)
{
    return QtConcurrent::run([path, type] { return RecordingMediaValidator::isUsableOptionalMedia(path, type); });
}

} // namespace

QCoro::Task<bool> RecordingMediaValidator::isUsableOptionalMediaAsync(std::filesystem::path path, MediaType type)
{
    QFuture<bool> check = checkOnThreadPool(path, type);
    const bool usable = co_await check;
    co_return usable;
}

} // namespace pal
