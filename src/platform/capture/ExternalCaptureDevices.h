#pragma once
// Snapshots of the external capture devices that iPhone and iPad discovery works on: the device's
// unique identifier, its name, its hardware model and the media types of its formats. The discovery
// logic sees only these values, so it reads the same over any platform layer and in tests.

#include <optional>
#include <string>
#include <vector>

namespace pal {

enum class CaptureMediaType { muxed, video, audio };

struct ExternalCaptureDeviceSnapshot {
    std::string uniqueID;
    std::string localizedName;
    std::optional<std::string> modelID;
    std::vector<CaptureMediaType> formatMediaTypes;
    bool operator==(const ExternalCaptureDeviceSnapshot&) const = default;
};

class ExternalCaptureDeviceProvider {
public:
    virtual ~ExternalCaptureDeviceProvider() = default;
    // The external devices that offer the media type, asked afresh on each call; never fails
    // (a device that cannot be read is left out).
    virtual std::vector<ExternalCaptureDeviceSnapshot> devices(CaptureMediaType mediaType) = 0;
};

// Cabled iPhones and iPads as usbmuxd and lockdown report them: the device's identifier (UDID), the
// name its owner gave it and its model identifier ("iPhone15,2"). Each is offered as a device with a
// muxed screen format, because that is the stream a recording of it would ask for; opening that stream
// fails on Linux (see IOSScreenCaptureDevice.h). With no usbmuxd daemon running the list is empty.
class UsbIOSDeviceProvider final : public ExternalCaptureDeviceProvider {
public:
    std::vector<ExternalCaptureDeviceSnapshot> devices(CaptureMediaType mediaType) override;
};

} // namespace pal
