#pragma once
// Recording the screen of a cabled iPhone or iPad. Linux has no driver or library that exposes such a
// screen as a stream, so every start fails with screenMirroringUnavailable and a readable reason.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pal {

enum class IOSDeviceScreenError { screenMirroringUnavailable };

std::string_view description(IOSDeviceScreenError error);

// Would record the device's picture and sound into the movie at outputPath; writes nothing on Linux.
std::expected<void, IOSDeviceScreenError> startIOSDeviceScreenRecording(const std::string& deviceID,
                                                                        const std::filesystem::path& outputPath);

} // namespace pal
