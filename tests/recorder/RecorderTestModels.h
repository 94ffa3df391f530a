#pragma once
// Stand-ins for what the recorder's views and models read from the system: permission probes with
// answers the test sets, and a screen whose displays and windows the test changes between listings.

#include "capture/sources/CaptureSourceListModel.h"
#include "capture/sources/RecordingPermissions.h"
#include "platform/system/SettingsStore.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace pal::test {

// Probes whose answers a test sets; counts how often each kind is read.
struct ScriptedProbes {
    std::map<PermissionKind, PermissionStatus> answers{{PermissionKind::screenRecording, PermissionStatus::granted},
                                                       {PermissionKind::microphone, PermissionStatus::granted},
                                                       {PermissionKind::camera, PermissionStatus::granted},
                                                       {PermissionKind::inputMonitoring, PermissionStatus::granted}};
    std::map<PermissionKind, int> reads;

    PermissionProbes probes()
    {
        PermissionProbes p;
        p.screenRecording = [this] {
            ++reads[PermissionKind::screenRecording];
            return answers[PermissionKind::screenRecording] == PermissionStatus::granted;
        };
        p.captureAuthorization = [this](PermissionKind kind) {
            ++reads[kind];
            return answers[kind];
        };
        p.requestAccess = [this](PermissionKind kind) { return answers[kind] == PermissionStatus::granted; };
        p.inputMonitoring = [this] {
            ++reads[PermissionKind::inputMonitoring];
            return answers[PermissionKind::inputMonitoring] == PermissionStatus::granted;
        };
        p.reason = [](PermissionKind) { return QString(); };
        return p;
    }
};

// Cabled devices as the platform would list them per media type; none unless the test adds some.
class ScriptedExternalDevices final : public ExternalCaptureDeviceProvider {
public:
    std::map<CaptureMediaType, std::vector<ExternalCaptureDeviceSnapshot>> byMediaType;
    std::vector<ExternalCaptureDeviceSnapshot> devices(CaptureMediaType mediaType) override { return byMediaType[mediaType]; }
};

// A screen whose content the test sets; none makes the listing fail. Counts the listings.
struct ScriptedScreen {
    std::optional<ScreenContentSnapshot> content;
    int listings = 0;

    CaptureSourceProvider provider()
    {
        return CaptureSourceProvider(
            [this]() -> std::expected<ScreenContentSnapshot, std::string> {
                ++listings;
                if (!content)
                    return std::unexpected(std::string("no server"));
                return *content;
            },
            1);
    }
};

inline WindowSnapshot windowSnapshot(std::uint32_t id, std::string app, std::string title, PixelRect frame)
{
    WindowSnapshot w;
    w.id = id;
    w.title = std::move(title);
    w.className = app;
    w.executableName = app;
    w.processID = 100;
    w.frame = frame;
    w.viewable = true;
    return w;
}

// A source list over the scripted screen, remembering into the given settings.
inline std::unique_ptr<CaptureSourceListModel> sourceList(ScriptedScreen& screen, ExternalCaptureDeviceProvider& devices,
                                                          SettingsStore& settings)
{
    return std::make_unique<CaptureSourceListModel>(screen.provider(), IOSDeviceDiscovery(devices),
                                                     CaptureSourceSelectionStore(settings));
}

} // namespace pal::test
