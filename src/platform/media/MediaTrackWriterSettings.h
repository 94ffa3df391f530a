#pragma once
// Encoder settings of the recorded media files: H.264 for the screen and camera movies,
// AAC for the microphone and system-audio files. Pure functions of the stream's shape.

#include <cstdint>
#include <string_view>
#include <variant>

namespace pal {

enum class H264ProfileLevel { highAutoLevel };

struct H264OutputSettings {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t averageBitRate = 0;      // bits per second
    std::int64_t maxKeyFrameInterval = 0; // frames
    std::int64_t frameRate = 0;           // frames per second the stream was set up for
    H264ProfileLevel profileLevel = H264ProfileLevel::highAutoLevel;
    bool operator==(const H264OutputSettings&) const = default;
};

// Four-character code of MPEG-4 AAC ('aac ' with a trailing space).
inline constexpr std::uint32_t aacFormatID = (std::uint32_t('a') << 24) | (std::uint32_t('a') << 16)
    | (std::uint32_t('c') << 8) | std::uint32_t(' ');
inline constexpr std::int64_t aacEncoderBitRate = 128'000;

struct AacOutputSettings {
    std::uint32_t formatID = aacFormatID;
    double sampleRate = 0.0;
    std::int64_t channelCount = 0;
    std::int64_t encoderBitRate = aacEncoderBitRate;
    bool operator==(const AacOutputSettings&) const = default;
};

using MediaTrackOutputSettings = std::variant<H264OutputSettings, AacOutputSettings>;

// 0.1 bit per pixel per frame, capped at 20 Mb/s.
inline constexpr double h264BitsPerPixelPerFrame = 0.1;
inline constexpr std::int64_t h264MaxAverageBitRate = 20'000'000;

std::int64_t h264AverageBitRate(std::int64_t width, std::int64_t height, std::int64_t framesPerSecond);
H264OutputSettings h264OutputSettings(std::int64_t width, std::int64_t height, std::int64_t framesPerSecond);
AacOutputSettings aacOutputSettings(std::int64_t channelCount, double sampleRate);

// x264 preset of the recorded movies, chosen with bench/capture_encode (1920x1080 BGRA at 60 fps through
// the writer on two cores, two encoder threads): "ultrafast" with the 8x8 transform (for High profile)
// takes about 13 ms of CPU per frame and encodes 96-109 frames per second flat out, so 1080p60 keeps up
// with room left for the capture itself; "superfast" takes about 22 ms per frame, tops out at 60-77
// frames per second and dropped frames at 60 fps whenever the machine was busy.
inline constexpr std::string_view recordingX264Preset = "ultrafast";

} // namespace pal
