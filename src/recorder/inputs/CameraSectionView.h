#pragma once
// The full recorder's camera card: the switch that puts the camera in the next recording and, with two
// cameras or more, the choice of camera. It drives the live preview: the preview follows the switch and
// the choice while the card is on screen, and the camera is let go when the card leaves it.

#include "capture/sources/RecordingPermissions.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace pal {

class CameraDeviceListModel;
class CameraPreviewController;
class GlassMenu;
class PermissionGatedToggle;

// What the preview should show after each change the card sees; none stops it.
class CameraPreviewSync {
public:
    CameraPreviewSync(CameraDeviceListModel& devices, CameraPreviewController& preview);
    void enabledChanged(bool enabled);
    void selectionChanged(bool enabled);
    // Lets the camera go: no picture, no current camera, the running session stopped.
    void release();

private:
    CameraDeviceListModel& m_devices;
    CameraPreviewController& m_preview;
};

// "Choose a camera" unless the choice names a listed camera.
QString cameraMenuTitle(const CameraDeviceListModel& devices);

class CameraSectionView : public QWidget {
    Q_OBJECT
public:
    CameraSectionView(RecordingPermissions& permissions, CameraDeviceListModel& devices, CameraPreviewController& preview,
                      std::function<void(PermissionKind)> openSettings = [](PermissionKind kind) {
                          RecordingPermissions::openSystemSettings(kind);
                      },
                      QWidget* parent = nullptr);

    bool isCameraEnabled() const { return m_enabled; }
    // The recorder screen's switch; a change while the card is on screen moves the preview.
    void setCameraEnabled(bool enabled);
    void setInputsDisabled(bool disabled);
    bool inputsDisabled() const { return m_disabled; }

    PermissionGatedToggle* cameraToggle() const { return m_toggle; }
    GlassMenu* cameraMenu() const { return m_menu; }
    QLabel* noCameraNote() const { return m_noCamera; }

signals:
    void cameraEnabledEdited(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void userSetEnabled(bool enabled);
    void showState();

    RecordingPermissions& m_permissions;
    CameraDeviceListModel& m_devices;
    CameraPreviewSync m_sync;
    std::function<void(PermissionKind)> m_openSettings;
    bool m_enabled = false;
    bool m_disabled = false;
    bool m_onScreen = false;
    QWidget* m_card = nullptr;
    PermissionGatedToggle* m_toggle = nullptr;
    GlassMenu* m_menu = nullptr;
    QLabel* m_noCamera = nullptr;
};

} // namespace pal
