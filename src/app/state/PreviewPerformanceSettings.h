#pragma once
// The editor preview's choice between picture quality and smoothness, and its power saving.

#include "project/EnumRawValue.h"

#include <QObject>

namespace pal {

class SettingsStore;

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

    void setMode(PreviewPerformanceMode mode);
    void setPowerSaving(bool powerSaving);

signals:
    void modeChanged();
    void powerSavingChanged();

private:
    SettingsStore& m_defaults;
    PreviewPerformanceSettings m_settings;
};

} // namespace pal
