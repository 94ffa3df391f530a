#pragma once
// The editor preview's choice between picture quality and smoothness, and its power saving.

#include "platform/system/SettingsStore.h"
#include "project/EnumRawValue.h"

#include <QObject>

#include <expected>

namespace pal {

enum class PreviewPerformanceMode { quality, performance };

template <>
struct EnumRawValues<PreviewPerformanceMode> {
    static constexpr std::array<std::string_view, 2> values{"quality", "performance"};
};

struct PreviewPerformanceSettings {
    PreviewPerformanceMode mode = PreviewPerformanceMode::quality;
    bool powerSaving = false;

    bool operator==(const PreviewPerformanceSettings&) const = default;
};

// Main thread only.
class PreviewPerformanceSettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto modeKey = "preview.performanceMode";
    static constexpr auto powerSavingKey = "preview.powerSaving";

    explicit PreviewPerformanceSettingsStore(SettingsStore& defaults, QObject* parent = nullptr);

    PreviewPerformanceMode mode() const { return m_settings.mode; }
    bool powerSaving() const { return m_settings.powerSaving; }
    const PreviewPerformanceSettings& settings() const { return m_settings; }

    // The choice applies at once; an error says it wasn't saved for the next launch.
    std::expected<void, SettingsError> setMode(PreviewPerformanceMode mode);
    std::expected<void, SettingsError> setPowerSaving(bool powerSaving);

signals:
    void modeChanged();
    void powerSavingChanged();

private:
    SettingsStore& m_defaults;
    PreviewPerformanceSettings m_settings;
};

} // namespace pal
