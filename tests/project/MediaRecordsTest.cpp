#include "project/CaptureSourceMetadata.h"
#include "project/JsonCoding.h"
#include "project/ProjectMedia.h"
#include "project/ProjectRecoveryInfo.h"
#include "project/RecordingRecoveryManifest.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pal {
namespace {

template <class T>
std::string compact(const T& value)
{
    return encodeJsonText(value, JsonLayout::compact).value();
}

TEST(ProjectMedia, AbsentNullAndFalseStayDistinct)
{
    const auto empty = decodeJsonText<ProjectMedia>("{}").value();
    EXPECT_EQ(empty, ProjectMedia{});
    EXPECT_EQ(compact(empty), "{}");

    const auto nullCamera = decodeJsonText<ProjectMedia>(R"({"camera":null,"screen":"screen.mov"})").value();
    EXPECT_FALSE(nullCamera.camera.has_value());
    EXPECT_EQ(compact(nullCamera), R"({"screen":"screen.mov"})");

    ProjectMedia off;
    off.embeddedScreenAudioEnabled = false;
    EXPECT_EQ(compact(off), R"({"embeddedScreenAudioEnabled":false})");
    const auto reread = decodeJsonText<ProjectMedia>(compact(off)).value();
    EXPECT_EQ(reread.embeddedScreenAudioEnabled, std::optional<bool>(false));
    EXPECT_NE(reread, ProjectMedia{});

    ProjectMedia full{"screen.mov", "camera.mov", "system-audio.m4a", "microphone.m4a", "cursor-events.json",
                      "keyboard-events.json", "thumb.png", true};
    EXPECT_EQ(decodeJsonText<ProjectMedia>(compact(full)).value(), full);
}

TEST(ProjectMedia, WrongTypesFail)
{
    for (const char* bad : {R"({"screen":3})", R"({"embeddedScreenAudioEnabled":"true"})", R"([])"})
        EXPECT_FALSE(decodeJsonText<ProjectMedia>(bad).has_value()) << bad;
}

TEST(SourceMetadata, AllThreeIntegersAreRequired)
{
    EXPECT_EQ(decodeJsonText<SourceMetadata>(R"({"width":1920,"height":1080.0,"fps":60})").value(),
              (SourceMetadata{1920, 1080, 60}));
    for (const char* bad : {R"({"width":1920,"height":1080})", R"({"width":1920,"height":1080,"fps":59.94})",
                            R"({"width":"1920","height":1080,"fps":60})"})
        EXPECT_FALSE(decodeJsonText<SourceMetadata>(bad).has_value()) << bad;
}

TEST(CaptureSourceMetadata, DeviceIsOptionalButItsRequiredKeysAreNot)
{
    const CaptureSourceMetadata window{CaptureSourceMetadata::Kind::window, std::nullopt};
    EXPECT_EQ(compact(window), R"({"type":"window"})");
    EXPECT_EQ(decodeJsonText<CaptureSourceMetadata>(R"({"type":"window","device":null})").value(), window);

    const auto phone = decodeJsonText<CaptureSourceMetadata>(
                           R"({"type":"iosDevice","device":{"deviceClass":"iPod","orientation":"landscapeLeft"}})")
                           .value();
    ASSERT_TRUE(phone.device.has_value());
    EXPECT_EQ(phone.device->deviceClass, "iPod"); // a free string, kept as read
    EXPECT_EQ(phone.device->orientation, DeviceOrientationMode::landscapeLeft);
    EXPECT_FALSE(phone.device->modelIdentifier || phone.device->marketingName || phone.device->detectedColor);
    EXPECT_EQ(decodeJsonText<CaptureSourceMetadata>(compact(phone)).value(), phone);

    CaptureSourceMetadata bare = phone;
    bare.device.reset();
    EXPECT_NE(bare, phone);

    for (const char* bad : {R"({"type":"iosDevice","device":{"deviceClass":"iPhone"}})",
                            R"({"type":"screen"})", R"({"type":"Display"})", R"({"device":null})",
                            R"({"type":"iosDevice","device":{"deviceClass":"iPhone","orientation":"upsideDown"}})"})
        EXPECT_FALSE(decodeJsonText<CaptureSourceMetadata>(bad).has_value()) << bad;
}

constexpr const char* fullManifest = R"({
  "createdAt": "2024-05-01T12:34:56Z",
  "frameRate": 60,
  "requestedSystemAudio": true,
  "requestedMicrophone": false,
  "requestedCamera": true,
  "embeddedScreenAudioEnabled": false,
  "unknownKey": [1, 2]
})";

TEST(RecordingRecoveryManifest, AbsentAndNullCaptureSourceReadTheSame)
{
    using namespace std::chrono;
    const auto without = decodeJsonText<RecordingRecoveryManifest>(fullManifest).value();
    EXPECT_EQ(without.createdAt, sys_days{2024y / May / 1} + 12h + 34min + 56s);
    EXPECT_EQ(without.frameRate, 60);
    EXPECT_FALSE(without.captureSource.has_value());

    Json withNull = Json::parse(fullManifest);
    withNull["captureSource"] = nullptr;
    EXPECT_EQ(decodeJsonText<RecordingRecoveryManifest>(withNull.dump()).value(), without);

    const std::string written = encodeJsonText(without, JsonLayout::pretty).value();
    EXPECT_EQ(written.find("captureSource"), std::string::npos);
    EXPECT_EQ(written.find("unknownKey"), std::string::npos);
    EXPECT_EQ(decodeJsonText<RecordingRecoveryManifest>(written).value(), without);

    RecordingRecoveryManifest withSource = without;
    withSource.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::display, std::nullopt};
    EXPECT_NE(withSource, without);
    EXPECT_EQ(decodeJsonText<RecordingRecoveryManifest>(encodeJsonText(withSource, JsonLayout::pretty).value()).value(),
              withSource);
}

TEST(RecordingRecoveryManifest, NoKeyHasADefault)
{
    for (const char* key : {"createdAt", "frameRate", "requestedSystemAudio", "requestedMicrophone", "requestedCamera",
                            "embeddedScreenAudioEnabled"}) {
        Json manifest = Json::parse(fullManifest);
        manifest.erase(key);
        EXPECT_FALSE(decodeJsonText<RecordingRecoveryManifest>(manifest.dump()).has_value()) << key;
    }
    Json badSource = Json::parse(fullManifest);
    badSource["captureSource"] = {{"type", "iosDevice"}, {"device", {{"deviceClass", "iPhone"}}}};
    EXPECT_FALSE(decodeJsonText<RecordingRecoveryManifest>(badSource.dump()).has_value());
    Json fractional = Json::parse(fullManifest);
    fractional["frameRate"] = 29.97;
    EXPECT_FALSE(decodeJsonText<RecordingRecoveryManifest>(fractional.dump()).has_value());
}

TEST(ProjectRecoveryInfo, DateMustBeIsoText)
{
    const auto info =
        decodeJsonText<ProjectRecoveryInfo>(R"({"recoveredAt":"2024-05-01T12:34:56Z","reason":"Interrupted recording"})")
            .value();
    EXPECT_EQ(info.reason, "Interrupted recording");
    EXPECT_EQ(compact(info), R"({"reason":"Interrupted recording","recoveredAt":"2024-05-01T12:34:56Z"})");
    for (const char* bad : {R"({"recoveredAt":736000000,"reason":"Interrupted recording"})",
                            R"({"recoveredAt":"2024-05-01T12:34:56Z"})"})
        EXPECT_FALSE(decodeJsonText<ProjectRecoveryInfo>(bad).has_value()) << bad;
}

} // namespace
} // namespace pal
