#pragma once
// Sources and permissions for the recorder layouts' tests and gallery: a screen whose monitors and
// windows the test sets, no cabled devices, and permission probes that answer as told.

#include "capture/sources/CaptureSourceListModel.h"
#include "capture/sources/RecordingPermissions.h"
#include "platform/system/SettingsStore.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace pal::test {

class NoCabledDevices final : public ExternalCaptureDeviceProvider {
public:
    std::vector<ExternalCaptureDeviceSnapshot> devices(CaptureMediaType) override { return {}; }
};

inline WindowSnapshot appWindow(std::uint32_t id, std::string app, std::string title)
{
    WindowSnapshot w;
    w.id = id;
    w.title = std::move(title);
    w.className = app;
    w.executableName = app;
    w.processID = 100 + int(id);
    w.frame = {40, 40, 1200, 800};
    w.viewable = true;
    return w;
}

struct SourcesFixture {
    QTemporaryDir dir;
    SettingsStore settings{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
    NoCabledDevices devices;
    std::optional<ScreenContentSnapshot> content =
        ScreenContentSnapshot{{{"HDMI-1", true, {0, 0, 1920, 1080}}}, {}, 1.0};
    std::unique_ptr<CaptureSourceListModel> model = std::make_unique<CaptureSourceListModel>(
        CaptureSourceProvider(
            [this]() -> std::expected<ScreenContentSnapshot, std::string> {
                if (!content)
                    return std::unexpected(std::string("no server"));
                return *content;
            },
            1),
        IOSDeviceDiscovery(devices), CaptureSourceSelectionStore(settings));

    void withWindows(std::initializer_list<WindowSnapshot> windows) { content->windows = windows; }
    void load() { QCoro::waitFor(model->refresh()); }
};

// Probes with fixed answers: every kind granted unless listed as refused.
inline PermissionProbes fixedProbes(std::set<PermissionKind> refused)
{
    PermissionProbes probes;
    probes.screenRecording = [refused] { return !refused.contains(PermissionKind::screenRecording); };
    probes.captureAuthorization = [refused](PermissionKind kind) {
        return refused.contains(kind) ? PermissionStatus::denied : PermissionStatus::granted;
    };
    probes.requestAccess = [refused](PermissionKind kind) { return !refused.contains(kind); };
    probes.inputMonitoring = [refused] { return !refused.contains(PermissionKind::inputMonitoring); };
    probes.reason = [](PermissionKind) { return QString(); };
    return probes;
}

} // namespace pal::test
