#pragma once
// The full recorder's optional inputs other than the camera, on two cards: system audio with the
// choice of programs, the microphone with the choice of device, and key presses. The value belongs to
// the recorder screen: setOptions shows it, optionsEdited reports each change the user makes.

#include "recording/RecordingInputOptions.h"
#include "capture/sources/RecordingPermissions.h"
#include "recorder/inputs/InputOptionsRules.h"

#include <QWidget>

class QLabel;

namespace pal {

class GlassMenu;
class MicrophoneDeviceListModel;
class PermissionGatedToggle;
class SettingToggle;

class InputOptionsView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* keyboardCaption = "Powers shortcut overlays and key-click sounds in the editor.";

    InputOptionsView(RecordingPermissions& permissions, MicrophoneDeviceListModel& microphones,
                     AudioApplicationProvider applications = playingAudioApplications,
                     std::function<void(PermissionKind)> openSettings = [](PermissionKind kind) {
                         RecordingPermissions::openSystemSettings(kind);
                     },
                     QWidget* parent = nullptr);

    const RecordingInputOptions& options() const { return m_options; }
    void setOptions(const RecordingInputOptions& options);
    // While a recording is under way nothing reacts and the panel is dimmed to half.
    void setInputsDisabled(bool disabled);
    bool inputsDisabled() const { return m_disabled; }

    SettingToggle* systemAudioToggle() const { return m_systemAudio; }
    GlassMenu* applicationMenu() const { return m_applications; }
    PermissionGatedToggle* microphoneToggle() const { return m_microphone; }
    // The microphone menu, or the note that none was found; both hidden unless the microphone is on and allowed.
    GlassMenu* microphoneMenu() const { return m_microphoneMenu; }
    QLabel* noMicrophoneNote() const { return m_noMicrophone; }
    PermissionGatedToggle* keyboardToggle() const { return m_keyboard; }

signals:
    void optionsEdited(const pal::RecordingInputOptions& options);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void edit(const std::function<void(RecordingInputOptions&)>& change);
    void showState();

    RecordingPermissions& m_permissions;
    MicrophoneDeviceListModel& m_microphones;
    AudioApplicationProvider m_applicationProvider;
    std::function<void(PermissionKind)> m_openSettings;
    RecordingInputOptions m_options;
    bool m_disabled = false;
    QWidget* m_cards = nullptr;
    SettingToggle* m_systemAudio = nullptr;
    GlassMenu* m_applications = nullptr;
    PermissionGatedToggle* m_microphone = nullptr;
    GlassMenu* m_microphoneMenu = nullptr;
    QLabel* m_noMicrophone = nullptr;
    PermissionGatedToggle* m_keyboard = nullptr;
};

} // namespace pal
