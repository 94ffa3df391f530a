#include "recording/DefaultRecordingServices.h"

#include "recording/RecordingsFolder.h"
#include "capture/engines/CameraCapture.h"
#include "capture/engines/PortalScreenStreamSource.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "capture/engines/SoundServerSystemAudio.h"
#include "capture/engines/StreamPointerSampler.h"
#include "platform/capture/ApplicationScreens.h"
#include "platform/capture/PermissionProbes.h"
#include "platform/system/Paths.h"
#include "platform/system/SettingsStore.h"

#include <algorithm>

namespace pal {

std::optional<SourceRect> pointerAreaFor(const CaptureSource& source, const ScreenContentSnapshot& content)
{
    if (const auto* display = std::get_if<DisplaySource>(&source.value)) {
        const auto monitor = std::ranges::find_if(content.monitors, [&](const MonitorSnapshot& m) {
            return displayIdentifier(m.name) == display->id;
        });
        if (monitor == content.monitors.end())
            return std::nullopt;
        const double ratio = content.devicePixelRatio > 0 ? content.devicePixelRatio : 1.0;
        return SourceRect{monitor->bounds.x / ratio, monitor->bounds.y / ratio, monitor->bounds.width / ratio,
                          monitor->bounds.height / ratio};
    }
    if (const auto* window = std::get_if<WindowSource>(&source.value))
        return window->frame;
    if (const auto* area = std::get_if<AreaSource>(&source.value))
        return area->rect;
    return std::nullopt;
}

namespace {

// What one recording's engines share on a Wayland desktop: the pointer comes with the screen
// stream, as fractions of its picture, and the tracker is told which rectangle the picture covers.
struct PortalRecordingState {
    std::shared_ptr<ScreenCastTokenStore> tokens;
    std::shared_ptr<ScreenCursorFeed> cursorFeed;
    SourceRect pictureArea;
};

// A rectangle the pointer's fractions are placed on where the desktop gives no place of its own.
constexpr SourceRect unitArea{0, 0, 1, 1};

} // namespace

SourceRect portalPointerArea(const CaptureSource& source, const std::vector<MonitorSnapshot>& layout)
{
    if (source.kind() == CaptureSourceKind::display) {
        const ScreenContentSnapshot content{layout, {}, 1.0};
        return pointerAreaFor(source, content).value_or(unitArea);
    }
    if (const auto* area = std::get_if<AreaSource>(&source.value))
        return area->rect;
    if (const auto* window = std::get_if<WindowSource>(&source.value); window && window->frame.width > 0 && window->frame.height > 0)
        return window->frame;
    return unitArea;
}

RecordingServices portalRecordingServices(std::shared_ptr<RecordingFinalizing> finalization,
                                          std::shared_ptr<RecordingRecovering> recovery,
                                          const std::filesystem::path& settingsFile)
{
    RecordingServices services;
    services.finalization = std::move(finalization);
    services.recovery = std::move(recovery);
    auto state = std::make_shared<PortalRecordingState>();
    state->tokens = std::make_shared<ScreenCastTokenStore>(settingsFile);
    services.screenSession = [state](const CaptureConfiguration& configuration, const std::filesystem::path& movie,
                                     std::shared_ptr<CaptureTimelineClock> clock) {
        state->cursorFeed = std::make_shared<ScreenCursorFeed>();
        ScreenCaptureEnvironment environment;
        environment.systemAudio = std::make_unique<SoundServerSystemAudioStream>();
        environment.streamSource = std::make_shared<PortalScreenStreamSource>(state->tokens, applicationScreens, state->cursorFeed);
        return makeScreenRecordingSession(configuration, movie, std::move(clock), std::move(environment));
    };
    services.deviceSession = [](const IOSDevice& device, const std::filesystem::path& movie) {
        return makeDeviceRecordingSession(device.id, movie);
    };
    // The coordinator asks for the area right after the session, then for the sampler.
    services.pointerArea = [state](const CaptureSource& source) -> std::optional<SourceRect> {
        state->pictureArea = portalPointerArea(source, applicationScreens());
        return state->pictureArea;
    };
    services.pointerSampler = [state](const CaptureSource&) -> std::unique_ptr<PointerSampler> {
        return std::make_unique<StreamPointerSampler>(state->cursorFeed, state->pictureArea);
    };
    services.keyMonitor = [](std::function<void(const KeyPress&)>) -> std::expected<std::unique_ptr<KeyMonitor>, std::string> {
        return std::unexpected(std::string(waylandKeysExplanation));
    };
    return services;
}

RecordingServices defaultRecordingServices(std::shared_ptr<RecordingFinalizing> finalization,
                                           std::shared_ptr<RecordingRecovering> recovery, double devicePixelRatio,
                                           std::string display)
{
    if (display.empty() && isWaylandSession())
        return portalRecordingServices(std::move(finalization), std::move(recovery), SettingsStore::standardFilePath());
    RecordingServices services;
    services.finalization = std::move(finalization);
    services.recovery = std::move(recovery);
    services.screenSession = [devicePixelRatio, display](const CaptureConfiguration& configuration,
                                                         const std::filesystem::path& movie,
                                                         std::shared_ptr<CaptureTimelineClock> clock) {
        ScreenCaptureEnvironment environment;
        environment.display = display;
        environment.devicePixelRatio = devicePixelRatio;
        // Asked-for system audio comes from the sound server; a session that isn't asked never starts it.
        environment.systemAudio = std::make_unique<SoundServerSystemAudioStream>();
        return makeScreenRecordingSession(configuration, movie, std::move(clock), std::move(environment));
    };
    services.deviceSession = [](const IOSDevice& device, const std::filesystem::path& movie) {
        return makeDeviceRecordingSession(device.id, movie);
    };
    // A recorded window is followed wherever it is moved: the pointer is placed on the window's
    // pictures, not on the place the window had when it was chosen.
    services.pointerSampler = [devicePixelRatio, display](const CaptureSource& source) -> std::unique_ptr<PointerSampler> {
        std::optional<FollowedWindow> followed;
        if (const auto* window = std::get_if<WindowSource>(&source.value))
            followed = FollowedWindow{window->id, window->frame.x, window->frame.y, window->frame.width, window->frame.height};
        auto sampler = openX11PointerSampler(devicePixelRatio, display.empty() ? nullptr : display.c_str(), followed);
        return sampler ? std::move(*sampler) : nullptr;
    };
    services.pointerArea = [devicePixelRatio, display](const CaptureSource& source) -> std::optional<SourceRect> {
        if (source.kind() != CaptureSourceKind::display)
            return pointerAreaFor(source, ScreenContentSnapshot{});
        const auto content = readScreenContent(display.empty() ? nullptr : display.c_str(), devicePixelRatio);
        return content ? pointerAreaFor(source, *content) : std::nullopt;
    };
    if (!display.empty())
        services.keyMonitor = [display](std::function<void(const KeyPress&)> onPress) {
            return startX11KeyMonitor(std::move(onPress), display.c_str());
        };
    return services;
}

RecordingCoordinator::CameraFactory defaultCameraFactory()
{
    return [] { return std::make_shared<CameraCapture>(); };
}

std::unique_ptr<RecordingCoordinator> makeRecordingCoordinator(RecordingCoordinator::MicrophoneFactory microphoneFactory,
                                                               RecordingServices services, QObject* parent)
{
    return std::make_unique<RecordingCoordinator>(
        defaultRecordingsDirectory(), RecordingCoordinator::defaultCountdownSeconds, std::move(microphoneFactory),
        defaultCameraFactory(), [](const std::filesystem::path& path) { return availableDiskSpace(path); },
        RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds, RecordingCoordinator::defaultLowDiskThreshold,
        std::move(services), parent);
}

} // namespace pal
