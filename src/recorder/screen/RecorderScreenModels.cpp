#include "recorder/screen/RecorderScreenModels.h"

namespace pal {

RecorderScreenModels::RecorderScreenModels(SettingsStore& defaults, double devicePixelRatio)
    : sources(CaptureSourceProvider(devicePixelRatio), IOSDeviceDiscovery(externalDevices), CaptureSourceSelectionStore(defaults))
{
}

std::unique_ptr<RecorderScreenModel> RecorderScreenModels::makeScreenModel(AppState& appState, RecordingSessionControl& session,
                                                                           AppSettingsStore& settings,
                                                                           NotificationCenter& notifications,
                                                                           std::function<void(const std::filesystem::path&)> reveal)
{
    return std::make_unique<RecorderScreenModel>(RecorderScreenModel::Parts{
        appState, session, settings, permissions, sources, microphones, cameras, cameraPreview, areaSelection, notifications,
        {}, {}, std::move(reveal), &deviceWatcher});
}

} // namespace pal
