#pragma once
// What kind of source a recording came from and, for a cabled iPhone or iPad, which device.

#include "project/DeviceOrientationMode.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <optional>
#include <string>

namespace pal {

struct CaptureSourceMetadata {
    enum class Kind { display, window, area, iosDevice };

    struct DeviceInfo {
        std::string deviceClass; // "iPhone", "iPad" or "unknown"; kept as read, other values included
        std::optional<std::string> modelIdentifier;
        std::optional<std::string> marketingName;
        std::optional<std::string> detectedColor;
        DeviceOrientationMode orientation = DeviceOrientationMode::portrait;

        bool operator==(const DeviceInfo&) const = default;
    };

    Kind type = Kind::display;
    std::optional<DeviceInfo> device;

    bool operator==(const CaptureSourceMetadata&) const = default;
};

template <>
struct EnumRawValues<CaptureSourceMetadata::Kind> {
    static constexpr std::array<std::string_view, 4> values{"display", "window", "area", "iosDevice"};
};

void readJson(const Json& j, CaptureSourceMetadata::DeviceInfo& out);
Json writeJson(const CaptureSourceMetadata::DeviceInfo& device);
void readJson(const Json& j, CaptureSourceMetadata& out);
Json writeJson(const CaptureSourceMetadata& source);

} // namespace pal
