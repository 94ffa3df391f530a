#include "platform/capture/IOSScreenCaptureDevice.h"

#include "platform/capture/ExternalCaptureDevices.h"

#include <algorithm>

namespace pal {

std::string_view description(IOSDeviceCaptureError error)
{
    switch (error) {
    case IOSDeviceCaptureError::noDeviceConnected: return "No device with that identifier is connected.";
    case IOSDeviceCaptureError::cannotAddInput: return "The device's stream couldn't be opened.";
    case IOSDeviceCaptureError::cannotAddOutput: return "The movie couldn't be set up.";
    case IOSDeviceCaptureError::deviceDisconnected: return "The device was disconnected.";
    case IOSDeviceCaptureError::recordingDidNotStart: return "The recording didn't start.";
    case IOSDeviceCaptureError::screenMirroringUnavailable:
        return "Recording an iPhone or iPad screen isn't available on Linux.";
    case IOSDeviceCaptureError::cancelled: return "The start was cancelled.";
    }
    return {};
}

namespace {

class UsbIOSScreenCaptureDevice final : public IOSScreenCaptureDevice {
public:
    std::optional<std::string> deviceName(const std::string& deviceID) override
    {
        UsbIOSDeviceProvider provider;
        for (const auto& device : provider.devices(CaptureMediaType::muxed))
            if (device.uniqueID == deviceID)
                return device.localizedName;
        return std::nullopt;
    }
    // No Linux driver exposes the screen as a stream.
    bool selectMuxedFormat(const std::string&) override { return false; }
    std::expected<void, IOSDeviceCaptureError> configure(const std::string&, Events) override
    {
        return std::unexpected(IOSDeviceCaptureError::screenMirroringUnavailable);
    }
    void startRunning() override {}
    void stopRunning() override {}
    bool isRunning() const override { return false; }
    void startRecording(const std::filesystem::path&) override {}
    void stopRecording() override {}
    bool isRecording() const override { return false; }
    void pauseRecording() override {}
    void resumeRecording() override {}
};

} // namespace

std::unique_ptr<IOSScreenCaptureDevice> makeIOSScreenCaptureDevice()
{
    return std::make_unique<UsbIOSScreenCaptureDevice>();
}

} // namespace pal
