#include "export/ExportSettings.h"

#include "platform/system/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace pal {
namespace {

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

} // namespace

bool isAllowedFrameRate(ExportFormat format, std::int64_t framesPerSecond)
{
    if (format == ExportFormat::gif)
        return std::ranges::find(gifFrameRates, framesPerSecond) != gifFrameRates.end();
    return std::ranges::find(mp4FrameRates, framesPerSecond) != mp4FrameRates.end();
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
    if (lowercaseExtension(outputURL) == wanted)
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
