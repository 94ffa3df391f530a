#include "features/decorations/background/StillFrame.h"

#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"
#include "render/imageops/Compose.h"

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>

namespace pal {

std::optional<QImage> grabStillFrame(const std::filesystem::path& video, double seconds, std::stop_token stop)
{
    if (std::isnan(seconds) || seconds < 0.0)
        seconds = 0.0;
    const auto time = MediaTime::fromSeconds(seconds);
    if (!time)
        return std::nullopt;
    VideoReadOptions options;
    options.open.stopToken = stop;
    const auto info = probeMedia(video, options.open);
    if (!info || info->videoTracks.empty())
        return std::nullopt;
    auto reader = VideoFrameReader::open(video, options);
    if (!reader)
        return std::nullopt;
    auto frame = reader->frameAt(*time);
    if (!frame || frame->image.isNull())
        return std::nullopt;
    // The probe gives the clockwise turn; quarter turns count counter-clockwise.
    const int clockwiseQuarters = int(std::lround(info->videoTracks.front().rotationDegrees / 90.0));
    return imageops::rotateQuarterTurns(frame->image, -clockwiseQuarters);
}

QFuture<std::optional<QImage>> stillFrameImage(std::filesystem::path video, double seconds, std::stop_token stop)
{
    return QtConcurrent::run([video = std::move(video), seconds, stop]() -> std::optional<QImage> {
        try {
            return grabStillFrame(video, seconds, stop);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

} // namespace pal
