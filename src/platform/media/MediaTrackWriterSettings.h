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

// x264 preset of the recorded movies. bench/capture_encode feeds 1920x1080 BGRA frames at 60 fps
// through the writer on two cores: "ultrafast" (with the 8x8 transform, for High profile) encodes
// about 110 frames per second there and dropped no frame even with the machine under heavy load,
// while "superfast" peaks near 77 and dropped frames under the same load; a screen capture shares
// those cores, so only "ultrafast" leaves room for 1080p60.
inline constexpr std::string_view recordingX264Preset = "ultrafast";

} // namespace pal
