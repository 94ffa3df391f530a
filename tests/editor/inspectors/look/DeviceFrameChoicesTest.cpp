// What the device frame inspector offers a recording: its class and name, the models of that class,
// the model and colour in force, and the writes of its choices.
#include "editor/inspectors/look/DeviceFrameChoices.h"

#include "LookTestCatalog.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace deviceinspector;

RecordingProject recordedFrom(std::optional<CaptureSourceMetadata::DeviceInfo> device)
{
    RecordingProject project;
    project.captureSource = CaptureSourceMetadata{device ? CaptureSourceMetadata::Kind::iosDevice
                                                         : CaptureSourceMetadata::Kind::display,
                                                  device};
    return project;
}

CaptureSourceMetadata::DeviceInfo device(std::string deviceClass, std::optional<std::string> marketingName = std::nullopt)
{
    CaptureSourceMetadata::DeviceInfo info;
    info.deviceClass = std::move(deviceClass);
    info.marketingName = std::move(marketingName);
    return info;
}

TEST(RecordedDevice, ClassAndNameComeFromTheRecordedDevice)
{
    struct Case {
        const char* name;
        RecordingProject project;
        DeviceClass deviceClass;
        std::optional<std::string> shownName;
    };
    RecordingProject noSource;
    const Case cases[] = {
        {"the computer's screen", recordedFrom(std::nullopt), DeviceClass::iPhone, std::nullopt},
        {"no capture source at all", noSource, DeviceClass::iPhone, std::nullopt},
        {"a phone with its model name", recordedFrom(device("iPhone", "iPhone 15 Pro")), DeviceClass::iPhone,
         "iPhone 15 Pro"},
        {"a phone without one", recordedFrom(device("iPhone")), DeviceClass::iPhone, "Iphone"},
        {"a tablet", recordedFrom(device("iPad")), DeviceClass::iPad, "Ipad"},
        {"an unknown device", recordedFrom(device("unknown")), DeviceClass::unknown, "Unknown"},
        {"a class of another program", recordedFrom(device("watch ultra")), DeviceClass::iPhone, "Watch Ultra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordedDeviceClass(c.project), c.deviceClass);
        EXPECT_EQ(recordedDeviceName(c.project), c.shownName);
    }
}

TEST(DeviceFrameChoices, ModelsOfTheRecordedClassAndTheModelInForce)
{
    const DeviceFrameCatalog catalog = testing::lookTestCatalog();
    const auto ids = [&catalog](DeviceClass deviceClass) {
        std::vector<std::string> result;
        for (const DeviceFrameDefinition* definition : availableDefinitions(catalog, deviceClass))
            result.push_back(definition->id);
        return result;
    };
    EXPECT_EQ(ids(DeviceClass::iPhone), (std::vector<std::string>{"iphone-a", "iphone-b"}));
    EXPECT_EQ(ids(DeviceClass::iPad), (std::vector<std::string>{"ipad-c"}));
    EXPECT_TRUE(ids(DeviceClass::unknown).empty());

    DeviceFrameSettings settings;
    EXPECT_EQ(currentDefinition(catalog, settings, DeviceClass::iPhone).id, "iphone-a");
    EXPECT_EQ(currentDefinition(catalog, settings, DeviceClass::iPad).id, "ipad-c");
    settings.frameID = "iphone-b";
    EXPECT_EQ(currentDefinition(catalog, settings, DeviceClass::iPhone).id, "iphone-b");
    settings.frameID = "no-such-frame";
    EXPECT_EQ(currentDefinition(catalog, settings, DeviceClass::iPad).id, "ipad-c");
}

TEST(DeviceFrameChoices, ThreeDTurnsTheDeviceUprightAndANewModelStartsAtItsFirstColour)
{
    DeviceFrameSettings settings;
    settings.orientationMode = DeviceOrientationMode::landscapeLeft;
    settings.colorID = "midnight";
    settings.renderMode.reset();

    const auto threeD = renderModeWrites(settings, DeviceFrameRenderMode::threeD);
    ASSERT_EQ(threeD.size(), 2u);
    EXPECT_EQ(threeD[0].renderMode, DeviceFrameRenderMode::threeD);
    EXPECT_EQ(threeD[0].orientationMode, DeviceOrientationMode::landscapeLeft);
    EXPECT_EQ(threeD[1].orientationMode, DeviceOrientationMode::portrait);

    const auto flat = renderModeWrites(threeD.back(), DeviceFrameRenderMode::twoD);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].orientationMode, DeviceOrientationMode::portrait);

    const auto model = modelWrites(settings, "iphone-b");
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].frameID, "iphone-b");
    EXPECT_EQ(model[0].colorID, "midnight");
    EXPECT_EQ(model[1].frameID, "iphone-b");
    EXPECT_FALSE(model[1].colorID);

    EXPECT_TRUE(offersRenderModes(DeviceClass::iPhone));
    EXPECT_FALSE(offersRenderModes(DeviceClass::iPad));
    EXPECT_FALSE(offersRenderModes(DeviceClass::unknown));
    EXPECT_TRUE(showsThreeDModel(DeviceClass::iPhone, threeD.back()));
    EXPECT_FALSE(showsThreeDModel(DeviceClass::iPad, threeD.back())) << "a tablet keeps its models even stored as 3-D";
}

} // namespace
} // namespace pal
