#pragma once
// Which way round a device was held or is drawn; shared by the recorded device and the device frame.

#include "project/EnumRawValue.h"

namespace pal {

enum class DeviceOrientationMode { portrait, landscapeLeft, landscapeRight };

template <>
struct EnumRawValues<DeviceOrientationMode> {
    static constexpr std::array<std::string_view, 3> values{"portrait", "landscapeLeft", "landscapeRight"};
};

} // namespace pal
