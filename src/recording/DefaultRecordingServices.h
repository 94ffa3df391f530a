#pragma once
// The coordinator as the application builds it: this desktop's screen capture, cabled-device capture,
// pointer and key monitors, camera and free-space reading.

#include "platform/capture/X11ScreenContent.h"
#include "recording/RecordingCoordinator.h"

#include <filesystem>
#include <memory>
#include <vector>
#include <optional>
#include <string>

namespace pal {

// The rectangle the pointer is sampled in, in the global display space (points): a display's
// monitor, a window's frame, an area's rectangle; none for a display that isn't connected and for a
// cabled device.
std::optional<SourceRect> pointerAreaFor(const CaptureSource& source, const ScreenContentSnapshot& content);

// The rectangle a recording's picture covers in the desktop's layout (logical pixels) on a Wayland
// desktop: a display's monitor, an area's rectangle, a window's frame when known; where the desktop
// gives no place, the unit square, on which the stream's pointer fractions are placed as they are.
SourceRect portalPointerArea(const CaptureSource& source, const std::vector<MonitorSnapshot>& layout);

// The engines of a Wayland desktop: the screen through its screen-sharing portal (the restore
// tokens kept in settingsFile), the pointer from the screen stream, no key presses.
RecordingServices portalRecordingServices(std::shared_ptr<RecordingFinalizing> finalization,
                                          std::shared_ptr<RecordingRecovering> recovery,
                                          const std::filesystem::path& settingsFile);

// On Wayland (and no X display named) the portal's engines. Else the X display's:
// devicePixelRatio: root pixels per point. display: the X display; empty for $DISPLAY.
RecordingServices defaultRecordingServices(std::shared_ptr<RecordingFinalizing> finalization,
                                           std::shared_ptr<RecordingRecovering> recovery, double devicePixelRatio = 1.0,
                                           std::string display = {});

RecordingCoordinator::CameraFactory defaultCameraFactory();

// The coordinator with the application's values: the default recordings folder, a countdown of
// 3 s, the free space of the package's volume checked every 2 s against 250 MiB.
std::unique_ptr<RecordingCoordinator> makeRecordingCoordinator(RecordingCoordinator::MicrophoneFactory microphoneFactory,
                                                               RecordingServices services, QObject* parent = nullptr);

} // namespace pal
