#include "export/ExportSettingsStore.h"

#include "platform/log/AppLog.h"
#include "platform/system/SettingsStore.h"

namespace pal {

ExportSettingsStore::ExportSettingsStore(SettingsStore& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    const auto text = [&](std::string_view key) { return defaults.string(key).value_or(std::string()); };
    m_format = enumFromRawValue<ExportFormat>(text(formatKey)).value_or(ExportFormat::mp4);
    m_resolution = enumFromRawValue<ExportResolutionPreset>(text(resolutionKey)).value_or(ExportResolutionPreset::hd1080);
    // A missing or mistyped rate reads as 0, which no format allows.
    const std::int64_t mp4 = defaults.integer(mp4FrameRateKey).value_or(0);
    m_mp4FrameRate = isAllowedFrameRate(ExportFormat::mp4, mp4) ? mp4 : defaultMp4FrameRate;
    const std::int64_t gif = defaults.integer(gifFrameRateKey).value_or(0);
    m_gifFrameRate = isAllowedFrameRate(ExportFormat::gif, gif) ? gif : defaultGifFrameRate;
    m_quality = enumFromRawValue<ExportQuality>(text(qualityKey)).value_or(ExportQuality::balanced);
}

std::int64_t ExportSettingsStore::frameRate() const
{
    return m_format == ExportFormat::gif ? m_gifFrameRate : m_mp4FrameRate;
}

void ExportSettingsStore::setFormat(ExportFormat format)
{
    m_format = format;
    emit formatChanged(format);
    emit changed();
    store(formatKey, rawValue(format));
}

void ExportSettingsStore::setResolution(ExportResolutionPreset resolution)
{
    m_resolution = resolution;
    emit resolutionChanged(resolution);
    emit changed();
    store(resolutionKey, rawValue(resolution));
}

void ExportSettingsStore::setMp4FrameRate(std::int64_t framesPerSecond)
{
    m_mp4FrameRate = framesPerSecond;
    emit mp4FrameRateChanged(framesPerSecond);
    emit changed();
    store(mp4FrameRateKey, framesPerSecond);
}

void ExportSettingsStore::setGifFrameRate(std::int64_t framesPerSecond)
{
    m_gifFrameRate = framesPerSecond;
    emit gifFrameRateChanged(framesPerSecond);
    emit changed();
    store(gifFrameRateKey, framesPerSecond);
}

void ExportSettingsStore::setQuality(ExportQuality quality)
{
    m_quality = quality;
    emit qualityChanged(quality);
    emit changed();
    store(qualityKey, rawValue(quality));
}

void ExportSettingsStore::setFrameRate(std::int64_t framesPerSecond)
{
    if (m_format == ExportFormat::gif)
        setGifFrameRate(framesPerSecond);
    else
        setMp4FrameRate(framesPerSecond);
}

ExportConfiguration ExportSettingsStore::configuration(std::filesystem::path outputURL) const
{
    return ExportConfiguration{m_format, m_resolution, frameRate(), m_quality, std::move(outputURL)};
}

// A write that fails keeps the choice for this run; the settings store tells the user about its file.
void ExportSettingsStore::store(std::string_view key, std::string_view value)
{
    if (!m_defaults.setString(key, value))
        AppLog::warning(LogCategory::app, "Could not save the export setting %{public}s", {key});
}

void ExportSettingsStore::store(std::string_view key, std::int64_t value)
{
    if (!m_defaults.setInteger(key, value))
        AppLog::warning(LogCategory::app, "Could not save the export setting %{public}s", {key});
}

} // namespace pal
