#pragma once
// The models one recorder screen owns, made for this computer: permissions, the source list, the
// device lists, the camera preview, the area selection and the plugging watch. A new screen makes new
// ones, so nothing of a screen that went away is kept.

#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "capture/sources/RecordingPermissions.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"
#include "recorder/screen/CaptureDeviceWatcher.h"
#include "recorder/screen/RecorderScreenModel.h"

#include <memory>

namespace pal {

class SettingsStore;

struct RecorderScreenModels {
    // `defaults` keeps the remembered source; the pixel ratio turns the X server's pixels into points.
    RecorderScreenModels(SettingsStore& defaults, double devicePixelRatio);

    // The screen's model over these and the application's shared objects.
    std::unique_ptr<RecorderScreenModel> makeScreenModel(AppState& appState, RecordingSessionControl& session,
                                                         AppSettingsStore& settings, NotificationCenter& notifications,
                                                         std::function<void(const std::filesystem::path&)> reveal,
                                                         QStringList desktopNotes = {});

    UsbIOSDeviceProvider externalDevices;
    RecordingPermissions permissions;
    CaptureSourceListModel sources;
    MicrophoneDeviceListModel microphones;
    CameraDeviceListModel cameras;
    CameraPreviewController cameraPreview;
    AreaSelectionController areaSelection;
    CaptureDeviceWatcher deviceWatcher;
};

} // namespace pal
