#include "app/state/PreviewPerformanceSettings.h"

#include "platform/system/SettingsStore.h"

namespace pal {

PreviewPerformanceSettingsStore::PreviewPerformanceSettingsStore(SettingsStore& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    m_settings.mode = defaults.string(modeKey) == "performance" ? PreviewPerformanceMode::performance
                                                                : PreviewPerformanceMode::quality;
    m_settings.powerSaving = defaults.boolean(powerSavingKey).value_or(false);
}

void PreviewPerformanceSettingsStore::setMode(PreviewPerformanceMode mode)
{
    (void)m_defaults.setString(modeKey, rawValue(mode)); // a failed write is logged by the store
    if (m_settings.mode == mode)
        return;
    m_settings.mode = mode;
    emit modeChanged();
}

void PreviewPerformanceSettingsStore::setPowerSaving(bool powerSaving)
{
    const bool changed = m_settings.powerSaving != powerSaving;
    m_settings.powerSaving = powerSaving;
    if (changed)
        emit powerSavingChanged();
    (void)m_defaults.setBoolean(powerSavingKey, powerSaving);
}

} // namespace pal
