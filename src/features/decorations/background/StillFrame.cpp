#include "features/decorations/background/StillFrame.h"

#include "platform/media/ExactFrameGrabber.h"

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
