#pragma once
// The choices an export is made with, and the rules every export path shares: the output canvas,
// the frame rate really used, the output file's extension and the H.264 bit rate.

#include "platform/media/MediaTrackWriterSettings.h"
#include "project/CanvasSettings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pal {

enum class ExportFormat { mp4, gif };
enum class ExportQuality { smaller, balanced, best };
enum class ExportResolutionPreset { hd1080, qhd1440, uhd2160, native };

inline constexpr std::array allExportFormats{ExportFormat::mp4, ExportFormat::gif};
inline constexpr std::array allExportQualities{ExportQuality::smaller, ExportQuality::balanced, ExportQuality::best};
inline constexpr std::array allExportResolutionPresets{ExportResolutionPreset::hd1080, ExportResolutionPreset::qhd1440,
                                                       ExportResolutionPreset::uhd2160, ExportResolutionPreset::native};

// The raw value is the case's name; reading one matches it exactly (case-sensitive).
std::string_view rawValue(ExportFormat format);
std::string_view rawValue(ExportQuality quality);
std::string_view rawValue(ExportResolutionPreset preset);
std::optional<ExportFormat> exportFormatFromRaw(std::string_view raw);
std::optional<ExportQuality> exportQualityFromRaw(std::string_view raw);
std::optional<ExportResolutionPreset> exportResolutionPresetFromRaw(std::string_view raw);

inline constexpr std::array<std::int64_t, 2> mp4FrameRates{30, 60};
inline constexpr std::array<std::int64_t, 3> gifFrameRates{10, 15, 30};
inline constexpr std::int64_t defaultMp4FrameRate = 60;
inline constexpr std::int64_t defaultGifFrameRate = 15;

bool isAllowedFrameRate(ExportFormat format, std::int64_t framesPerSecond);

struct ExportCanvasSize {
    double width = 0;
    double height = 0;
    bool operator==(const ExportCanvasSize&) const = default;
};

// Height by preset (the source's, at least 2, for `native`), width by the canvas aspect ratio, both
// rounded to even whole numbers (halves away from zero).
ExportCanvasSize canvasSize(ExportResolutionPreset preset, std::int64_t sourceHeight, std::int64_t sourceWidth,
                            CanvasAspectRatio aspectRatio);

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
