#pragma once
// Everything a recorder screen is built from, scripted: the navigation state and settings in a
// temporary folder, permissions that answer as told, a screen of one display whose windows the test
// sets, two microphones and a synthetic camera. Shared by the layouts' tests and their gallery.

#include "appstate/AppSettingsStore.h"
#include "appstate/AppState.h"
#include "appstate/RecentProjectsModel.h"
#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecorderTestModels.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"
#include "recorder/layout/RecorderView.h"
#include "recorder/screen/RecorderScreenModel.h"
#include "support/SyntheticCamera.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace pal::test {

inline WindowSnapshot appWindow(std::uint32_t id, std::string app, std::string title)
{
    return windowSnapshot(id, std::move(app), std::move(title), {40, 40, 1200, 800});
}

struct ScreenFixture {
    QTemporaryDir dir;
    SettingsStore settings{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
    NotificationCenter center;
    RecentProjectsModel recent{RecentProjectStore(settings, center)};
    AppState appState{recent, false};
    AppSettingsStore appSettings{settings, std::filesystem::path(dir.path().toStdString()) / "Recordings"};
    ScriptedProbes probes;
    RecordingPermissions permissions{probes.probes()};
    FakeRecordingSession session;
    ScriptedScreen screen;
    ScriptedExternalDevices externalDevices;
    std::unique_ptr<CaptureSourceListModel> sources;
    std::shared_ptr<SyntheticCameraBackend> camera = std::make_shared<SyntheticCameraBackend>();
    MicrophoneDeviceList microphoneList{{{"mic-a", "Headset"}, {"mic-b", "USB Microphone"}}, "mic-a"};
    MicrophoneDeviceListModel microphones{[this] { return microphoneList; }};
    CameraDeviceListModel cameras{CameraDeviceProvider(camera)};
    CameraPreviewController preview{camera};
    std::vector<AreaOverlayScreen> screens{
        {nullptr, QRect(0, 0, 1920, 1080), 1.0, "HDMI-1", displayIdentifier("HDMI-1"), QPointF(0, 0)}};
    AreaSelectionController areaSelection{[this] { return screens; }};

    ScreenFixture()
    {
        screen.content = ScreenContentSnapshot{{{"HDMI-1", true, {0, 0, 1920, 1080}}}, {}, 1.0};
        sources = sourceList(screen, externalDevices, settings);
        camera->options.width = 32;
        camera->options.height = 24;
    }
    ~ScreenFixture() { preview.lifecycle().drain(); }

    RecorderScreenModel::Parts parts()
    {
        return RecorderScreenModel::Parts{appState, session, appSettings, permissions, *sources, microphones, cameras, preview,
                                          areaSelection, center, [] { return QPoint(10, 10); }, [this] { return screens; }, {}};
    }
    void withWindows(std::initializer_list<WindowSnapshot> windows) { screen.content->windows = windows; }
    void load() { QCoro::waitFor(sources->refresh()); }
    void refuse(PermissionKind kind)
    {
        probes.answers[kind] = PermissionStatus::denied;
        permissions.refresh();
    }
};

} // namespace pal::test
