#pragma once
// The recording settings page: frame rate, countdown, what opens afterwards, and how the recorder
// behaves. Every control shows and writes the application settings store.

#include "settings/SettingsPage.h"

namespace pal {

class AppSettingsStore;
class SegmentedGlass;
class SettingToggle;

class RecordingSettingsContent : public SettingsPage {
    Q_OBJECT
public:
    explicit RecordingSettingsContent(AppSettingsStore& settings, QWidget* parent = nullptr);

    SegmentedGlass* frameRatePicker() const { return m_frameRate; }
    SegmentedGlass* countdownPicker() const { return m_countdown; }
    SegmentedGlass* destinationPicker() const { return m_destination; }
    SettingToggle* compactRecorderToggle() const { return m_compactRecorder; }
    SettingToggle* remembersInputsToggle() const { return m_remembersInputs; }
    SettingToggle* hidesDesktopIconsToggle() const { return m_hidesDesktopIcons; }

private:
    void showSettings();

    AppSettingsStore& m_settings;
    SegmentedGlass* m_frameRate;
    SegmentedGlass* m_countdown;
    SegmentedGlass* m_destination;
    SettingToggle* m_compactRecorder;
    SettingToggle* m_remembersInputs;
    SettingToggle* m_hidesDesktopIcons;
};

} // namespace pal
