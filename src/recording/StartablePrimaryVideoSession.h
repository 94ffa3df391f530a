#pragma once
// A primary video session as the recording coordinator makes and starts it: the screen capture of a
// display, window or area, or the capture of a cabled iPhone or iPad. Each engine starts with its own
// arguments; behind this interface the coordinator starts either the same way.

#include "capture/engines/CaptureConfiguration.h"
#include "capture/engines/CaptureTimelineClock.h"
#include "capture/engines/PrimaryVideoSession.h"

#include <QCoroTask>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace pal {

struct ScreenCaptureEnvironment;

struct PrimarySessionStartError {
    std::string description;
    bool screenMirroringUnavailable = false; // a cabled device whose screen this desktop cannot show
    bool sourceGone = false;                 // the window, display or area to record is no longer there
    bool operator==(const PrimarySessionStartError&) const = default;
};

class StartablePrimaryVideoSession : public PrimaryVideoSession {
public:
    // Completes once the recording runs. After a failure the caller still calls cancel().
    virtual QCoro::Task<std::expected<void, PrimarySessionStartError>> start() = 0;
};

// The screen capture session recording `configuration` into `movie`.
std::unique_ptr<StartablePrimaryVideoSession> makeScreenRecordingSession(CaptureConfiguration configuration,
                                                                         std::filesystem::path movie,
                                                                         std::shared_ptr<CaptureTimelineClock> clock,
                                                                         ScreenCaptureEnvironment environment);

// The cabled device's capture session recording its screen into `movie`.
std::unique_ptr<StartablePrimaryVideoSession> makeDeviceRecordingSession(std::string deviceID, std::filesystem::path movie);

} // namespace pal
