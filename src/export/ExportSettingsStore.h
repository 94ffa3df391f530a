#pragma once
// The user's export choices, kept in the settings file under "export.*" and published to the views.
// Reading never fails and never writes back: a missing or unknown stored value reads as the default
// and stays in the file until that choice is next set. Every set publishes, then writes, even when
// the value did not change. Main thread only.

#include "export/ExportSettings.h"

#include <QObject>

#include <cstdint>

namespace pal {

class SettingsStore;

class ExportSettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view formatKey = "export.format";
    static constexpr std::string_view resolutionKey = "export.resolution";
    static constexpr std::string_view mp4FrameRateKey = "export.mp4FrameRate";
    static constexpr std::string_view gifFrameRateKey = "export.gifFrameRate";
    static constexpr std::string_view qualityKey = "export.quality";

    // The settings store must outlive this object.
    explicit ExportSettingsStore(SettingsStore& defaults, QObject* parent = nullptr);

    ExportFormat format() const { return m_format; }
    ExportResolutionPreset resolution() const { return m_resolution; }
    std::int64_t mp4FrameRate() const { return m_mp4FrameRate; }
    std::int64_t gifFrameRate() const { return m_gifFrameRate; }
    ExportQuality quality() const { return m_quality; }
    // The current format's frame rate; setting it sets that format's rate only.
    std::int64_t frameRate() const;

    void setFormat(ExportFormat format);
    void setResolution(ExportResolutionPreset resolution);
    void setMp4FrameRate(std::int64_t framesPerSecond);
    void setGifFrameRate(std::int64_t framesPerSecond);
    void setQuality(ExportQuality quality);
    void setFrameRate(std::int64_t framesPerSecond);

    // The choices of an export starting now, to the given destination.
    ExportConfiguration configuration(std::filesystem::path outputURL) const;

signals:
    void formatChanged(pal::ExportFormat format);
    void resolutionChanged(pal::ExportResolutionPreset resolution);
    void mp4FrameRateChanged(std::int64_t framesPerSecond);
    void gifFrameRateChanged(std::int64_t framesPerSecond);
    void qualityChanged(pal::ExportQuality quality);
    // Any of the above.
    void changed();

private:
    void store(std::string_view key, std::string_view value);
    void store(std::string_view key, std::int64_t value);

    SettingsStore& m_defaults;
    ExportFormat m_format = ExportFormat::mp4;
    ExportResolutionPreset m_resolution = ExportResolutionPreset::hd1080;
    std::int64_t m_mp4FrameRate = defaultMp4FrameRate;
    std::int64_t m_gifFrameRate = defaultGifFrameRate;
    ExportQuality m_quality = ExportQuality::balanced;
};

} // namespace pal
