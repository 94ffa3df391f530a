#pragma once
// Whether and how the recording is drawn inside a phone or tablet frame.

#include "project/DeviceOrientationMode.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <optional>
#include <string>

namespace pal {

enum class DeviceFrameRenderMode { twoD, threeD };

template <>
struct EnumRawValues<DeviceFrameRenderMode> {
    static constexpr std::array<std::string_view, 2> values{"twoD", "threeD"};
};

struct DeviceFrameSettings {
    bool enabled = false;
    std::optional<std::string> frameID; // absent or unknown: the catalog's default for the device class
    std::optional<std::string> colorID; // absent: the frame's first colour option
    double scale = 1;                   // 1 = normal size
    DeviceOrientationMode orientationMode = DeviceOrientationMode::portrait;
    // Kept absent when read absent: an absent mode and a present twoD are different records
    // that draw the same.
    std::optional<DeviceFrameRenderMode> renderMode = DeviceFrameRenderMode::twoD;

    // The record a project without one takes.
    static DeviceFrameSettings defaultSettings() { return {}; }

    DeviceFrameRenderMode effectiveRenderMode() const { return renderMode.value_or(DeviceFrameRenderMode::twoD); }
    // The rendered 3-D model is drawn only for an enabled frame around an iPhone capture.
    bool drawsThreeDModel(bool capturedFromIPhone) const
    {
        return enabled && capturedFromIPhone && effectiveRenderMode() == DeviceFrameRenderMode::threeD;
    }

    bool operator==(const DeviceFrameSettings&) const = default;
};

void readJson(const Json& j, DeviceFrameSettings& out);
Json writeJson(const DeviceFrameSettings& frame);

} // namespace pal
