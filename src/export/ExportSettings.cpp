#include "export/ExportSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace pal {
namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& cases, std::string_view raw)
{
    for (const Enum value : cases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

struct QualityRow {
    double bitsPerPixel;
    std::int64_t floor;
    std::int64_t cap;
};

QualityRow qualityRow(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::smaller: return {0.05, 4'000'000, 24'000'000};
    case ExportQuality::balanced: return {0.1, 8'000'000, 50'000'000};
    case ExportQuality::best: return {0.16, 12'000'000, 80'000'000};
    }
    return {0.1, 8'000'000, 50'000'000};
}

double evenSide(double side)
{
    return 2.0 * std::round(side / 2.0);
}

} // namespace

std::string_view rawValue(ExportFormat format)
{
    return format == ExportFormat::gif ? "gif" : "mp4";
}

std::string_view rawValue(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::smaller: return "smaller";
    case ExportQuality::balanced: return "balanced";
    case ExportQuality::best: return "best";
    }
    return "balanced";
}

std::string_view rawValue(ExportResolutionPreset preset)
{
    switch (preset) {
    case ExportResolutionPreset::hd1080: return "hd1080";
    case ExportResolutionPreset::qhd1440: return "qhd1440";
    case ExportResolutionPreset::uhd2160: return "uhd2160";
    case ExportResolutionPreset::native: return "native";
    }
    return "hd1080";
}

std::optional<ExportFormat> exportFormatFromRaw(std::string_view raw)
{
    return fromRaw(allExportFormats, raw);
}

std::optional<ExportQuality> exportQualityFromRaw(std::string_view raw)
{
    return fromRaw(allExportQualities, raw);
}

std::optional<ExportResolutionPreset> exportResolutionPresetFromRaw(std::string_view raw)
{
    return fromRaw(allExportResolutionPresets, raw);
}

bool isAllowedFrameRate(ExportFormat format, std::int64_t framesPerSecond)
{
    if (format == ExportFormat::gif)
        return std::ranges::find(gifFrameRates, framesPerSecond) != gifFrameRates.end();
    return std::ranges::find(mp4FrameRates, framesPerSecond) != mp4FrameRates.end();
}

ExportCanvasSize canvasSize(ExportResolutionPreset preset, std::int64_t sourceHeight, std::int64_t sourceWidth,
                            CanvasAspectRatio aspectRatio)
{
    double height = 1080;
    switch (preset) {
    case ExportResolutionPreset::hd1080: height = 1080; break;
    case ExportResolutionPreset::qhd1440: height = 1440; break;
    case ExportResolutionPreset::uhd2160: height = 2160; break;
    case ExportResolutionPreset::native: height = double(std::max<std::int64_t>(sourceHeight, 2)); break;
    }
    const double width = height * ratio(aspectRatio, sourceWidth, sourceHeight);
    return {evenSide(width), evenSide(height)};
}

std::int64_t ExportConfiguration::effectiveFrameRate() const
{
    if (isAllowedFrameRate(format, frameRate))
        return frameRate;
    return format == ExportFormat::gif ? defaultGifFrameRate : defaultMp4FrameRate;
}

std::filesystem::path ExportConfiguration::resolvedOutputURL() const
{
    const std::string wanted(rawValue(format));
    std::string extension = outputURL.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == wanted)
        return outputURL;
    std::filesystem::path resolved = outputURL;
    resolved.replace_extension(wanted);
    return resolved;
}

std::int64_t exportAverageBitRate(std::int64_t width, std::int64_t height, std::int64_t frameRate, ExportQuality quality)
{
    const QualityRow row = qualityRow(quality);
    const std::int64_t pixels = width * height;
    const auto raw = std::int64_t(double(frameRate) * double(pixels) * row.bitsPerPixel);
    return std::min(std::max(raw, row.floor), row.cap);
}

H264OutputSettings exportVideoSettings(std::int64_t width, std::int64_t height, std::int64_t frameRate,
                                       ExportQuality quality)
{
    return H264OutputSettings{
        .width = width,
        .height = height,
        .averageBitRate = exportAverageBitRate(width, height, frameRate, quality),
        .maxKeyFrameInterval = frameRate * 2,
        .frameRate = frameRate,
        .profileLevel = H264ProfileLevel::highAutoLevel,
    };
}

} // namespace pal
