#include "render/CameraLeadingFrameTiming.h"

#include "platform/media/LeadingVideoSample.h"

#include <QtConcurrent/QtConcurrentRun>

namespace pal {

std::string CameraLeadingFrameTiming::Error::description() const
{
    switch (kind) {
    case Kind::cancelled: return "Reading the camera recording was cancelled.";
    case Kind::fileReadCorruptFile: return "The camera recording has no video and can't be used.";
    case Kind::platform: return std::string(mediaErrorDescription(media));
    }
    return "The camera recording couldn't be read.";
}

CameraLeadingFrameTiming::Result CameraLeadingFrameTiming::read(const std::filesystem::path& path, std::stop_token stop)
{
    if (stop.stop_requested())
        return std::unexpected(Error{Error::Kind::cancelled});
    MediaOpenOptions options;
    options.stopToken = stop;
    const auto sample = readLeadingVideoSample(path, options);
    if (!sample) {
        switch (sample.error()) {
        case MediaError::cancelled: return std::unexpected(Error{Error::Kind::cancelled});
        case MediaError::noVideoTrack: return std::unexpected(Error{Error::Kind::fileReadCorruptFile});
        default: return std::unexpected(Error{Error::Kind::platform, sample.error()});
        }
    }
    if (!*sample)
        return std::nullopt;
    const LeadingVideoSample& first = **sample;
    const auto& edit = first.firstShownEditStart;
    return CameraLeadingFrameTiming{
        edit && *edit > first.presentationTime ? *edit : first.presentationTime,
        first.duration,
    };
}

QFuture<CameraLeadingFrameTiming::Result> CameraLeadingFrameTiming::load(std::filesystem::path path)
{
    return QtConcurrent::run([path = std::move(path)] { return read(path); });
}

} // namespace pal
