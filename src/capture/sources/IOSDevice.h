#pragma once
// A cabled iPhone or iPad that can be chosen as a capture source, and its discovery among the
// external capture devices.

#include "platform/capture/ExternalCaptureDevices.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

enum class DeviceClass { iPhone, iPad, unknown };
std::string_view rawValue(DeviceClass deviceClass);
// One of the three raw texts, or nothing.
std::optional<DeviceClass> deviceClassFromRaw(std::string_view raw);

enum class DeviceConnectionType { usb };
std::string_view rawValue(DeviceConnectionType connectionType);

struct IOSDevice {
    std::string id; // unique identifier of the device that shows the screen
    std::string name;
    DeviceClass deviceClass = DeviceClass::unknown;
    std::optional<std::string> modelIdentifier;
    std::optional<std::string> marketingName;
    std::optional<std::string> detectedColorName;
    DeviceConnectionType connectionType = DeviceConnectionType::usb;

    // The connection type has a single value and never makes two records differ.
    bool operator==(const IOSDevice& other) const
    {
        return id == other.id && name == other.name && deviceClass == other.deviceClass
            && modelIdentifier == other.modelIdentifier && marketingName == other.marketingName
            && detectedColorName == other.detectedColorName;
    }
};

class IOSDeviceDiscovery {
public:
    explicit IOSDeviceDiscovery(ExternalCaptureDeviceProvider& provider) : m_provider(provider) {}

    // The iPhones and iPads connected now; asks the provider afresh on every call, reports no error.
    std::vector<IOSDevice> discoverDevices() const;

    // "iPhone<digits>,<digits>" is an iPhone, "iPad<digits>,<digits>" an iPad, anything else unknown.
    static DeviceClass classifyModelIdentifier(const std::optional<std::string>& modelIdentifier);
    // The model device that describes the screen device: the one same-class candidate whose name key
    // starts with the screen device's, else the only same-class candidate, else none.
    static std::optional<ExternalCaptureDeviceSnapshot> matchModelDevice(const ExternalCaptureDeviceSnapshot& screenDevice,
                                                                          DeviceClass deviceClass,
                                                                          const std::vector<ExternalCaptureDeviceSnapshot>& modelDevices);
    // The device name folded for case and accents, keeping only letters and digits.
    static std::string nameKey(std::string_view name);
    // Product names by model identifier ("iPhone15,2" → "iPhone 14 Pro").
    static std::optional<std::string> marketingName(std::string_view modelIdentifier);
    static std::size_t marketingNameCount();

private:
    ExternalCaptureDeviceProvider& m_provider;
};

} // namespace pal
