#pragma once
// The compact bar's four input toggles (system audio, microphone, keyboard activity, camera) and what a
// press of each does to the recorder's choices. An input that needs a permission is only switched on
// once the permission is there: never asked means ask first; refused means send the user to the
// desktop's settings (or explain, where no settings program can be opened) and leave the input alone.

#include "recording/RecordingInputOptions.h"
#include "capture/sources/RecordingPermissions.h"

#include <QWidget>

#include <array>
#include <functional>

namespace pal {

class CameraDeviceListModel;
class CompactInputButton;

enum class CompactInput { systemAudio, microphone, keyboardActivity, camera };

inline constexpr std::array<CompactInput, 4> allCompactInputs{CompactInput::systemAudio, CompactInput::microphone,
                                                              CompactInput::keyboardActivity, CompactInput::camera};

QString compactInputSymbol(CompactInput input);
QString compactInputTitle(CompactInput input);
// The permission an input needs; none for system audio.
std::optional<PermissionKind> compactInputPermission(CompactInput input);

// The recorder's choices that the toggles change.
struct CompactInputChoices {
    RecordingInputOptions options;
    bool cameraEnabled = false;
    bool operator==(const CompactInputChoices&) const = default;
};

// What a press led to, beyond the choices it changed.
enum class CompactToggleOutcome {
    toggled,         // the choices were updated (possibly back to off after a refused request)
    settingsOpened,  // refused: the desktop's settings were opened; the input is unchanged
    needsExplanation // refused and no settings program could be opened: the bar explains; unchanged
};

// The desktop's settings for a permission; answers whether a settings program was started.
using SettingsOpener = std::function<bool(PermissionKind)>;

// Runs the press of one toggle against the permissions (which it may request and re-read) and the
// camera list (refreshed before the camera is switched on, since it cannot be on without a camera).
CompactToggleOutcome pressCompactInput(CompactInput input, CompactInputChoices& choices, RecordingPermissions& permissions,
                                       CameraDeviceListModel& cameras,
                                       const SettingsOpener& openSettings = &RecordingPermissions::openSystemSettings);

// What the bar says when a refused permission has no settings program to send the user to.
QString compactInputRefusal(CompactInput input, const RecordingPermissions& permissions);

// The row of four toggle buttons; it shows the choices and statuses it is given and reports presses.
class CompactInputToggles : public QWidget {
    Q_OBJECT
public:
    explicit CompactInputToggles(QWidget* parent = nullptr);

    void setChoices(const CompactInputChoices& choices);
    void setPermissions(const RecordingPermissions& permissions);
    CompactInputButton* button(CompactInput input) const { return m_buttons[std::size_t(input)]; }

signals:
    void pressed(pal::CompactInput input);

private:
    std::array<CompactInputButton*, 4> m_buttons{};
};

} // namespace pal
