#pragma once
// The editor settings page: how deleting a clip piece treats its time, and how the live preview
// trades picture quality for smoothness and power. Writes the application settings store and the
// preview performance store, which the editor's own controls share.

#include "settings/SettingsPage.h"

namespace pal {

class AppSettingsStore;
class PreviewPerformanceSettingsStore;
class SegmentedGlass;
class SelectableRow;
class SettingToggle;

class EditorSettingsContent : public SettingsPage {
    Q_OBJECT
public:
    EditorSettingsContent(AppSettingsStore& settings, PreviewPerformanceSettingsStore& preview,
                          QWidget* parent = nullptr);

    SelectableRow* rippleRow() const { return m_ripple; }
    SelectableRow* liftRow() const { return m_lift; }
    SegmentedGlass* previewModePicker() const { return m_previewMode; }
    QLabel* previewModeCaption() const { return m_previewModeCaption; }
    SettingToggle* powerSavingToggle() const { return m_powerSaving; }

private:
    void showSettings();

    AppSettingsStore& m_settings;
    PreviewPerformanceSettingsStore& m_preview;
    SelectableRow* m_ripple;
    SelectableRow* m_lift;
    SegmentedGlass* m_previewMode;
    QLabel* m_previewModeCaption;
    SettingToggle* m_powerSaving;
};

} // namespace pal
