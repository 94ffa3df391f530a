#include "project/DeviceFrameSettings.h"
#include "project/JsonCoding.h"

#include <gtest/gtest.h>

#include <string>

namespace pal::device_frame_settings_test {
namespace {

constexpr const char* minimal = R"({"enabled":false,"scale":1,"orientationMode":"portrait"})";

TEST(DeviceFrameSettings, AbsentRenderModeStaysAbsentAndDiffersFromTwoD)
{
    const auto read = decodeJsonText<DeviceFrameSettings>(minimal);
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_FALSE(read->frameID || read->colorID || read->renderMode);
    EXPECT_EQ(encodeJsonText(*read, JsonLayout::compact).value(),
              R"({"enabled":false,"orientationMode":"portrait","scale":1.0})");

    const DeviceFrameSettings byDefault = DeviceFrameSettings::defaultSettings();
    EXPECT_EQ(byDefault.renderMode, DeviceFrameRenderMode::twoD);
    EXPECT_EQ(encodeJsonText(byDefault, JsonLayout::compact).value(),
              R"({"enabled":false,"orientationMode":"portrait","renderMode":"twoD","scale":1.0})");

    EXPECT_NE(*read, byDefault);
    EXPECT_EQ(read->effectiveRenderMode(), byDefault.effectiveRenderMode());
    for (const auto& frame : {*read, byDefault})
        EXPECT_EQ(decodeJsonText<DeviceFrameSettings>(encodeJsonText(frame, JsonLayout::pretty).value()).value(), frame);
}

TEST(DeviceFrameSettings, ReadingRules)
{
    const std::string head = R"({"enabled":true,"frameID":"phone-15","colorID":null,"scale":0.8,)";
    struct Case {
        std::string json;
        std::optional<DeviceFrameRenderMode> renderMode; // when it reads
        std::string failurePath;                         // empty: it reads
    };
    const Case cases[] = {
        {head + R"("orientationMode":"landscapeLeft","renderMode":null})", std::nullopt, ""},
        {head + R"("orientationMode":"landscapeLeft","renderMode":"threeD"})", DeviceFrameRenderMode::threeD, ""},
        {head + R"("orientationMode":"landscapeRight","renderMode":"twoD"})", DeviceFrameRenderMode::twoD, ""},
        {head + R"("orientationMode":"portrait","renderMode":"3D"})", std::nullopt, "renderMode"},
        {head + R"("orientationMode":"portrait","renderMode":"ThreeD"})", std::nullopt, "renderMode"},
        {head + R"("orientationMode":"landscape"})", std::nullopt, "orientationMode"},
        {R"({"enabled":true,"orientationMode":"portrait"})", std::nullopt, "scale"},
    };
    for (const auto& c : cases) {
        const auto frame = decodeJsonText<DeviceFrameSettings>(c.json);
        if (!c.failurePath.empty()) {
            ASSERT_FALSE(frame.has_value()) << c.json;
            EXPECT_EQ(frame.error().path, c.failurePath) << c.json;
            continue;
        }
        ASSERT_TRUE(frame.has_value()) << c.json << ": " << frame.error().description();
        EXPECT_EQ(frame->renderMode, c.renderMode) << c.json;
        EXPECT_EQ(frame->frameID, "phone-15");
        EXPECT_FALSE(frame->colorID.has_value());
    }
}

TEST(DeviceFrameSettings, ThreeDModelOnlyForAnEnabledIPhoneFrameInThreeD)
{
    struct Case {
        bool enabled;
        std::optional<DeviceFrameRenderMode> mode;
        bool iPhone;
        bool expected;
    };
    const Case cases[] = {
        {true, DeviceFrameRenderMode::threeD, true, true},
        {false, DeviceFrameRenderMode::threeD, true, false},
        {true, DeviceFrameRenderMode::threeD, false, false},
        {true, DeviceFrameRenderMode::twoD, true, false},
        {true, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        DeviceFrameSettings frame;
        frame.enabled = c.enabled;
        frame.renderMode = c.mode;
        EXPECT_EQ(frame.drawsThreeDModel(c.iPhone), c.expected) << c.enabled << " " << c.iPhone;
    }
}

} // namespace
} // namespace pal::device_frame_settings_test
