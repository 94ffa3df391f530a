#include "appstate/PreviewPerformanceSettings.h"

#include "platform/system/SettingsStore.h"

namespace pal {

PreviewPerformanceSettingsStore::PreviewPerformanceSettingsStore(SettingsStore& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    m_settings.mode = defaults.string(modeKey) == "performance" ? PreviewPerformanceMode::performance
                                                                : PreviewPerformanceMode::quality;
    m_settings.powerSaving = defaults.boolean(powerSavingKey).value_or(false);
}

std::expected<void, SettingsError> PreviewPerformanceSettingsStore::setMode(PreviewPerformanceMode mode)
{
    auto written = m_defaults.setString(modeKey, rawValue(mode));
    if (m_settings.mode != mode) {
        m_settings.mode = mode;
        emit modeChanged();
    }
    return written;
}

std::expected<void, SettingsError> PreviewPerformanceSettingsStore::setPowerSaving(bool powerSaving)
{
    const bool changed = m_settings.powerSaving != powerSaving;
    m_settings.powerSaving = powerSaving;
    if (changed)
        emit powerSavingChanged();
    return m_defaults.setBoolean(powerSavingKey, powerSaving);
}

} // namespace pal
