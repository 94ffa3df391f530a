#include "capture/sources/IOSDevice.h"

#include <gtest/gtest.h>

#include <map>

namespace pal {
namespace {

using Snapshot = ExternalCaptureDeviceSnapshot;
constexpr auto muxed = CaptureMediaType::muxed;
constexpr auto video = CaptureMediaType::video;

// External devices as the platform would list them for each media type.
class ListedDevices final : public ExternalCaptureDeviceProvider {
public:
    std::map<CaptureMediaType, std::vector<Snapshot>> byMediaType;
    int calls = 0;
    std::vector<Snapshot> devices(CaptureMediaType mediaType) override
    {
        ++calls;
        return byMediaType[mediaType];
    }
};

Snapshot screen(std::string id, std::string name)
{
    return Snapshot{std::move(id), std::move(name), std::nullopt, {video, muxed}};
}

Snapshot model(std::string id, std::string name, std::string modelID)
{
    return Snapshot{std::move(id), std::move(name), std::move(modelID), {video}};
}

TEST(IOSDeviceDiscovery, MatchesScreenDevicesToTheirModel)
{
    struct Case {
        const char* name;
        std::vector<Snapshot> muxedDevices;
        std::vector<Snapshot> videoDevices;
        std::vector<IOSDevice> expected;
    };
    const Case cases[] = {
        {"nothing connected", {}, {}, {}},
        {"model device whose key extends the screen's",
         {screen("S1", "Office iPhone")},
         {model("M1", "Office iPhone Camera", "iPhone15,2")},
         {{"S1", "Office iPhone", DeviceClass::iPhone, "iPhone15,2", "iPhone 14 Pro", std::nullopt}}},
        {"listed under both media types once",
         {screen("S1", "Office iPhone")},
         {screen("S1", "Office iPhone"), model("M1", "Office iPhone Camera", "iPhone15,2")},
         {{"S1", "Office iPhone", DeviceClass::iPhone, "iPhone15,2", "iPhone 14 Pro", std::nullopt}}},
        {"only one of its class, whatever its name",
         {screen("S1", "Ann's iPad")},
         {model("M1", "Kitchen", "iPad13,18"), model("M2", "Office iPhone", "iPhone15,2")},
         {{"S1", "Ann's iPad", DeviceClass::iPad, "iPad13,18", "iPad", std::nullopt}}},
        {"two name matches: no model, class from the name",
         {screen("S1", "Office iPhone")},
         {model("M1", "Office iPhone A", "iPhone15,2"), model("M2", "Office iPhone B", "iPhone14,7")},
         {{"S1", "Office iPhone", DeviceClass::iPhone, std::nullopt, std::nullopt, std::nullopt}}},
        {"two candidates, neither matching by name",
         {screen("S1", "Office iPhone")},
         {model("M1", "Kitchen", "iPhone15,2"), model("M2", "Garage", "iPhone14,7")},
         {{"S1", "Office iPhone", DeviceClass::iPhone, std::nullopt, std::nullopt, std::nullopt}}},
        {"a shorter model name is no prefix match",
         {screen("S1", "Office iPhone Camera")},
         {model("M1", "Office iPhone", "iPhone15,2"), model("M2", "Garage", "iPhone14,7")},
         {{"S1", "Office iPhone Camera", DeviceClass::iPhone, std::nullopt, std::nullopt, std::nullopt}}},
        {"name with neither word is left out", {screen("S1", "Capture Card")}, {model("M1", "Capture Card", "iPhone15,2")}, {}},
        {"both words: an iPad",
         {screen("S1", "IPHONE on IPAD")},
         {model("M1", "iPhone on iPad cam", "iPad14,1")},
         {{"S1", "IPHONE on IPAD", DeviceClass::iPad, "iPad14,1", "iPad mini", std::nullopt}}},
        {"video-only device is never listed itself", {}, {model("M1", "Office iPhone", "iPhone15,2")}, {}},
        {"lower-case model id is unknown",
         {screen("S1", "Office iPhone")},
         {model("M1", "Office iPhone Camera", "iphone15,2")},
         {{"S1", "Office iPhone", DeviceClass::iPhone, std::nullopt, std::nullopt, std::nullopt}}},
        {"model id outside the table keeps no marketing name",
         {screen("S1", "Office iPhone")},
         {model("M1", "Office iPhone Camera", "iPhone99,1")},
         {{"S1", "Office iPhone", DeviceClass::iPhone, "iPhone99,1", std::nullopt, std::nullopt}}},
        {"accents, case and punctuation fold away",
         {screen("S1", "Zoë’s iPhone")},
         {model("M1", "ZOES IPHONE (2)", "iPhone17,3"), model("M2", "Other", "iPhone14,7")},
         {{"S1", "Zoë’s iPhone", DeviceClass::iPhone, "iPhone17,3", "iPhone 16", std::nullopt}}},
    };
    for (const Case& c : cases) {
        ListedDevices listed;
        listed.byMediaType[muxed] = c.muxedDevices;
        listed.byMediaType[video] = c.videoDevices;
        EXPECT_EQ(IOSDeviceDiscovery(listed).discoverDevices(), c.expected) << c.name;
    }
}

TEST(IOSDeviceDiscovery, AsksAfreshOnEveryCall)
{
    ListedDevices listed;
    IOSDeviceDiscovery discovery(listed);
    EXPECT_TRUE(discovery.discoverDevices().empty());
    listed.byMediaType[muxed] = {Snapshot{"S1", "Ann's iPhone", "iPhone14,5", {muxed}}};
    const auto found = discovery.discoverDevices();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].marketingName, "iPhone 13"); // the device serves as its own model device
    EXPECT_EQ(listed.calls, 4);
}

TEST(IOSDeviceDiscovery, ClassifiesOnlyWholeModelIdentifiers)
{
    struct Case {
        std::optional<std::string> identifier;
        DeviceClass expected;
    };
    const Case cases[] = {
        {std::nullopt, DeviceClass::unknown},  {"iPhone15,2", DeviceClass::iPhone}, {"iPad13,18", DeviceClass::iPad},
        {"iphone15,2", DeviceClass::unknown},  {"iPhone15,2x", DeviceClass::unknown}, {"iPhone15", DeviceClass::unknown},
        {"iPhone,2", DeviceClass::unknown},    {" iPad7,5", DeviceClass::unknown},   {"iPad7,", DeviceClass::unknown},
        {"iPod9,1", DeviceClass::unknown},     {"iPhone1,2,3", DeviceClass::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IOSDeviceDiscovery::classifyModelIdentifier(c.identifier), c.expected) << c.identifier.value_or("<none>");
}

TEST(IOSDeviceDiscovery, EmptyNameKeyMatchesEveryCandidateByName)
{
    const Snapshot unnamed{"S1", "—!", std::nullopt, {muxed}};
    EXPECT_EQ(IOSDeviceDiscovery::nameKey("—!"), "");
    const std::vector<Snapshot> two = {model("M1", "A", "iPhone15,2"), model("M2", "B", "iPhone14,7")};
    EXPECT_EQ(IOSDeviceDiscovery::matchModelDevice(unnamed, DeviceClass::iPhone, two), std::nullopt);
    const std::vector<Snapshot> one = {model("M1", "A", "iPhone15,2"), model("M2", "B", "iPad7,5")};
    EXPECT_EQ(IOSDeviceDiscovery::matchModelDevice(unnamed, DeviceClass::iPhone, one), one[0]);
}

TEST(IOSDeviceDiscovery, MarketingTableHasEveryModelOnce)
{
    EXPECT_EQ(IOSDeviceDiscovery::marketingNameCount(), 105u);
    struct Case {
        const char* identifier;
        const char* name;
    };
    for (const Case& c : {Case{"iPhone10,1", "iPhone 8"}, Case{"iPhone10,6", "iPhone X"}, Case{"iPhone18,4", "iPhone Air"},
                          Case{"iPad8,12", "iPad Pro 12.9-inch"}, Case{"iPad17,4", "iPad Pro 13-inch"},
                          Case{"iPad16,11", "iPad Air 13-inch"}, Case{"iPad7,11", "iPad (7th generation)"}})
        EXPECT_EQ(IOSDeviceDiscovery::marketingName(c.identifier), c.name) << c.identifier;
    EXPECT_EQ(IOSDeviceDiscovery::marketingName("iphone10,1"), std::nullopt);
}

TEST(DeviceClass, RawTextsRoundTripAndOthersFail)
{
    for (const DeviceClass deviceClass : {DeviceClass::iPhone, DeviceClass::iPad, DeviceClass::unknown})
        EXPECT_EQ(deviceClassFromRaw(rawValue(deviceClass)), deviceClass);
    EXPECT_EQ(deviceClassFromRaw("iphone"), std::nullopt);
    EXPECT_EQ(rawValue(DeviceConnectionType::usb), "usb");
}

TEST(IOSDevice, EqualityIgnoresTheConnectionOnly)
{
    const IOSDevice device{"S1", "Ann's iPhone", DeviceClass::iPhone, "iPhone15,2", "iPhone 14 Pro", std::nullopt};
    IOSDevice coloured = device;
    coloured.detectedColorName = "Deep Purple";
    EXPECT_NE(device, coloured);
    IOSDevice renamed = device;
    renamed.name = "Ann's other iPhone";
    EXPECT_NE(device, renamed);
}

} // namespace
} // namespace pal
