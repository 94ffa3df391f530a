#include "recorder/screen/RecorderScreenModels.h"

#include "platform/capture/ApplicationScreens.h"
#include "platform/capture/PermissionProbes.h"

namespace pal {
namespace {

// A Wayland desktop lists only its monitors to an application; the rest goes through its portal.
CaptureSourceProvider sourceProvider(double devicePixelRatio)
{
    if (isWaylandSession())
        return CaptureSourceProvider::forScreenCastPortal(
            []() -> std::expected<ScreenContentSnapshot, std::string> { return applicationScreenContent(); });
    return CaptureSourceProvider(devicePixelRatio);
}

} // namespace

RecorderScreenModels::RecorderScreenModels(SettingsStore& defaults, double devicePixelRatio)
    : sources(sourceProvider(devicePixelRatio), IOSDeviceDiscovery(externalDevices), CaptureSourceSelectionStore(defaults))
{
}

std::unique_ptr<RecorderScreenModel> RecorderScreenModels::makeScreenModel(AppState& appState, RecordingSessionControl& session,
                                                                           AppSettingsStore& settings,
                                                                           NotificationCenter& notifications,
                                                                           std::function<void(const std::filesystem::path&)> reveal,
                                                                           QStringList desktopNotes)
{
    return std::make_unique<RecorderScreenModel>(RecorderScreenModel::Parts{
        appState, session, settings, permissions, sources, microphones, cameras, cameraPreview, areaSelection, notifications,
        {}, {}, std::move(reveal), &deviceWatcher, std::move(desktopNotes)});
}

} // namespace pal
