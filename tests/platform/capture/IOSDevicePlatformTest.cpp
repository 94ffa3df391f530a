#include "platform/capture/ExternalCaptureDevices.h"
#include "platform/capture/IOSDeviceScreenRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pal {
namespace {

TEST(UsbIOSDeviceProvider, OffersCabledDevicesOnlyAsScreenDevices)
{
    // Without usbmuxd (as on a build machine) nothing is listed and nothing fails; with a device
    // attached, each one carries its identifier and a muxed format.
    UsbIOSDeviceProvider provider;
    EXPECT_TRUE(provider.devices(CaptureMediaType::video).empty());
    EXPECT_TRUE(provider.devices(CaptureMediaType::audio).empty());
    for (const auto& device : provider.devices(CaptureMediaType::muxed)) {
        EXPECT_FALSE(device.uniqueID.empty());
        EXPECT_EQ(device.formatMediaTypes, std::vector{CaptureMediaType::muxed});
    }
}

TEST(IOSDeviceScreenRecorder, StartingIsUnavailableAndWritesNothing)
{
    const auto movie = std::filesystem::temp_directory_path() / "pallastrome-ios-screen-test.mov";
    const auto result = startIOSDeviceScreenRecording("00008030-001A2B3C4D5E802E", movie);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), IOSDeviceScreenError::screenMirroringUnavailable);
    EXPECT_EQ(description(result.error()), "Recording an iPhone or iPad screen isn't available on Linux.");
    EXPECT_FALSE(std::filesystem::exists(movie));
}

} // namespace
} // namespace pal
