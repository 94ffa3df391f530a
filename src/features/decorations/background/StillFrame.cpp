#include "features/decorations/background/StillFrame.h"

#include "platform/media/ExactFrameGrabber.h"
#include "platform/media/MediaProbe.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>

namespace pal {

namespace {

// The stored size scaled so that its longer side is at most `maxPixelSize` (the longer side is
// the same before and after a quarter turn).
QSize boundedSize(int width, int height, int maxPixelSize)
{
    const int longest = std::max(width, height);
    if (maxPixelSize <= 0 || longest <= maxPixelSize)
        return {};
    const double factor = double(maxPixelSize) / longest;
    return {std::max(2, int(std::lround(width * factor))), std::max(2, int(std::lround(height * factor)))};
}

} // namespace

std::optional<QImage> grabStillFrame(const std::filesystem::path& video, double seconds, std::stop_token stop,
                                     int maxPixelSize)
{
    if (std::isnan(seconds) || seconds < 0.0)
        seconds = 0.0;
    const auto time = MediaTime::fromSeconds(seconds);
    if (!time)
        return std::nullopt;
    VideoReadOptions options;
    options.open.stopToken = stop;
    if (maxPixelSize > 0) {
        const auto info = probeMedia(video, options.open);
        if (!info || info->videoTracks.empty())
            return std::nullopt;
        const VideoTrackInfo& track = info->videoTracks.front();
        const QSize bounded = boundedSize(track.width, track.height, maxPixelSize);
        // The grabber wants the upright size; a quarter turn swaps the sides.
        const bool sideways = int(std::lround(track.rotationDegrees / 90.0)) % 2 != 0;
        options.outputSize = sideways ? bounded.transposed() : bounded;
    }
    auto frame = ExactFrameGrabber(video, options).copyImage(*time);
    if (!frame || frame->image.isNull())
        return std::nullopt;
    return std::move(frame->image);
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
