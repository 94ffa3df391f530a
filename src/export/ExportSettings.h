#pragma once
// The choices an export is made with, and the rules every export path shares: the output canvas,
// the frame rate really used, the output file's extension and the H.264 bit rate.

#include "export/ExportResolutionPreset.h"
#include "platform/media/MediaTrackWriterSettings.h"
#include "project/EnumRawValue.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pal {

// The raw value of each case is its name; the format's is also the output file's extension.
enum class ExportFormat { mp4, gif };
enum class ExportQuality { smaller, balanced, best };

template <>
struct EnumRawValues<ExportFormat> {
    static constexpr std::array<std::string_view, 2> values{"mp4", "gif"};
};
template <>
struct EnumRawValues<ExportQuality> {
    static constexpr std::array<std::string_view, 3> values{"smaller", "balanced", "best"};
};

inline constexpr std::array<std::int64_t, 2> mp4FrameRates{30, 60};
inline constexpr std::array<std::int64_t, 3> gifFrameRates{10, 15, 30};
inline constexpr std::int64_t defaultMp4FrameRate = 60;
inline constexpr std::int64_t defaultGifFrameRate = 15;

bool isAllowedFrameRate(ExportFormat format, std::int64_t framesPerSecond);

struct ExportConfiguration {
    ExportFormat format = ExportFormat::mp4;
    ExportResolutionPreset resolution = ExportResolutionPreset::hd1080;
    std::int64_t frameRate = defaultMp4FrameRate;
    ExportQuality quality = ExportQuality::balanced;
    std::filesystem::path outputURL;

    // The configured rate when the format allows it, else the format's default.
    std::int64_t effectiveFrameRate() const;
    // The output path with the format's extension: kept when its last extension already matches
    // (case-insensitively), else the last extension is replaced (or one is added).
    std::filesystem::path resolvedOutputURL() const;

    bool operator==(const ExportConfiguration&) const = default;
};

// Bits per second for an H.264 encode: fps × pixels × the quality's bits per pixel, cut toward zero
// and kept between the quality's floor and cap.
std::int64_t exportAverageBitRate(std::int64_t width, std::int64_t height, std::int64_t frameRate, ExportQuality quality);

// The encoder settings of an export: that bit rate, a key frame at least every two seconds, High profile.
H264OutputSettings exportVideoSettings(std::int64_t width, std::int64_t height, std::int64_t frameRate,
                                       ExportQuality quality);

} // namespace pal
