#pragma once
// The capture of a cabled iPhone's or iPad's screen: the device's picture and sound as one stream,
// recorded into a movie. The recording session drives it through these calls; the device answers
// through the events. Linux has no driver or library that exposes such a screen as a stream, so the
// product's device is found by name but never offers the stream (screenMirroringUnavailable).

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pal {

enum class IOSDeviceCaptureError {
    noDeviceConnected,
    cannotAddInput,
    cannotAddOutput,
    deviceDisconnected,
    recordingDidNotStart,
    screenMirroringUnavailable,
    cancelled,
};

std::string_view description(IOSDeviceCaptureError error);

class IOSScreenCaptureDevice {
public:
    struct Events {
        std::function<void()> recordingStarted;
        // error: why the movie ended badly, if it did; complete: the movie is whole despite the error.
        std::function<void(std::optional<std::string> error, bool complete)> recordingFinished;
        std::function<void(std::optional<std::string> error)> runtimeError;
        std::function<void()> disconnected;
    };

    virtual ~IOSScreenCaptureDevice() = default;
    // The device's name, when a device with this identifier is connected.
    virtual std::optional<std::string> deviceName(const std::string& deviceID) = 0;
    // Chooses the device's combined picture-and-sound format; false when it offers none.
    virtual bool selectMuxedFormat(const std::string& deviceID) = 0;
    virtual std::expected<void, IOSDeviceCaptureError> configure(const std::string& deviceID, Events events) = 0;
    // Blocking: called off the main thread.
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
    virtual void startRecording(const std::filesystem::path& movie) = 0;
    virtual void stopRecording() = 0;
    virtual bool isRecording() const = 0;
    virtual void pauseRecording() = 0;
    virtual void resumeRecording() = 0;
};

// This desktop's device: cabled devices are found by name through usbmuxd, and none offers its screen.
std::unique_ptr<IOSScreenCaptureDevice> makeIOSScreenCaptureDevice();

} // namespace pal
