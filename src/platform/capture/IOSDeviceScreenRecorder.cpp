#include "platform/capture/IOSDeviceScreenRecorder.h"

namespace pal {

std::string_view description(IOSDeviceScreenError error)
{
    switch (error) {
    case IOSDeviceScreenError::screenMirroringUnavailable:
        return "Recording an iPhone or iPad screen isn't available on Linux.";
    }
    return {};
}

std::expected<void, IOSDeviceScreenError> startIOSDeviceScreenRecording(const std::string&, const std::filesystem::path&)
{
    return std::unexpected(IOSDeviceScreenError::screenMirroringUnavailable);
}

} // namespace pal
