#pragma once
// The interfaces through which the recording coordinator drives the optional inputs, the microphone
// and the camera. Each has one implementation; the coordinator holds them by these types, so a
// start, a stop or a broken device looks the same for both, and tests can put a synthetic input in
// their place.
//
// Threads: every operation is called on the main thread. start(), stop() and cancel() are coroutines
// that resume there; onRuntimeError may be called on any thread.

#include "capture/engines/CaptureTimelineClock.h"
#include "capture/engines/HostTime.h"

#include <QCoroTask>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pal {

// Why an input couldn't start or stop, or broke while recording: the engine's own error (a missing
// device, the writer's failure, ...) by its description, which the coordinator writes to the log.
struct CaptureInputError {
    std::string description;
    bool operator==(const CaptureInputError&) const = default;
};

// What the microphone and the camera have in common.
class CaptureInputControl {
public:
    using RuntimeErrorHandler = std::function<void(CaptureInputError)>;

    virtual ~CaptureInputControl() = default;

    // Called when the capture breaks while running; the coordinator then treats the input as
    // interrupted. Set before start().
    virtual RuntimeErrorHandler onRuntimeError() const = 0;
    virtual void setOnRuntimeError(RuntimeErrorHandler handler) = 0;

    // Hands the recording's clock to the capture's writer; returns once the writer holds it, so
    // every sample after it is mapped through the clock. Called before start().
    virtual void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) = 0;

    // Stops capturing and finishes the file, which ends at `end` (a host time; none: now): the
    // recording's one end time, handed to every input, so all its files end together however long
    // each takes to stop. Fails with the writer's error when the file can't be completed.
    virtual QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> end = std::nullopt) = 0;
    // Stops capturing and abandons the file. Never fails.
    virtual QCoro::Task<void> cancel() = 0;

    // Hands the recording's origin (the mapped time of the first video frame) to the writer, which
    // keeps its samples waiting until then.
    virtual void setOrigin(HostTime origin) = 0;
};

class MicrophoneCapturing : public CaptureInputControl {
public:
    // Opens the device (the system's default input when none is named), prepares the file and starts
    // capturing; completes once capture runs.
    virtual QCoro::Task<std::expected<void, CaptureInputError>> start(std::optional<std::string> deviceID,
                                                                      std::filesystem::path outputPath) = 0;
};

class CameraCapturing : public CaptureInputControl {
public:
    // As for the microphone; a camera is always named.
    virtual QCoro::Task<std::expected<void, CaptureInputError>> start(std::string deviceID,
                                                                      std::filesystem::path outputPath) = 0;
};

} // namespace pal
