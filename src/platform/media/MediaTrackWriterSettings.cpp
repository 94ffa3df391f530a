#include "platform/media/MediaTrackWriterSettings.h"

#include <algorithm>

namespace pal {

std::int64_t h264AverageBitRate(std::int64_t width, std::int64_t height, std::int64_t framesPerSecond)
{
    const std::int64_t pixels = width * height;
    const double bits = double(framesPerSecond) * double(pixels) * h264BitsPerPixelPerFrame;
    if (!(bits < double(h264MaxAverageBitRate)))
        return h264MaxAverageBitRate;
    return std::max<std::int64_t>(0, std::int64_t(bits)); // truncates toward zero
}

H264OutputSettings h264OutputSettings(std::int64_t width, std::int64_t height, std::int64_t framesPerSecond)
{
    return H264OutputSettings{
        .width = width,
        .height = height,
        .averageBitRate = h264AverageBitRate(width, height, framesPerSecond),
        .maxKeyFrameInterval = 2 * framesPerSecond,
        .frameRate = framesPerSecond,
        .profileLevel = H264ProfileLevel::highAutoLevel,
    };
}

AacOutputSettings aacOutputSettings(std::int64_t channelCount, double sampleRate)
{
    return AacOutputSettings{.formatID = aacFormatID, .sampleRate = sampleRate, .channelCount = channelCount,
                             .encoderBitRate = aacEncoderBitRate};
}

} // namespace pal
