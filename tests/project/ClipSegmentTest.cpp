#include "project/ClipSegment.h"
#include "project/JsonCoding.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

constexpr const char* minimalPiece =
    R"({"id":"0b5b1c6e-8a47-4d43-9d0c-0a9a2c1e6f10","sourceStart":1.5,"sourceEnd":4,"speed":1})";

TEST(ClipSegment, RequiredKeysAloneRoundTripToTheSameFourKeys)
{
    const auto piece = decodeJsonText<ClipSegment>(minimalPiece);
    ASSERT_TRUE(piece.has_value()) << piece.error().description();
    EXPECT_FALSE(piece->timelineStart || piece->cameraStyle || piece->cameraStyleIsAutomatic || piece->cropRegion
                 || piece->screenMotion3D || piece->hidesCursor || piece->systemAudioVolume
                 || piece->deviceAudioVolume || piece->microphoneVolume || piece->linksStartToPrevious
                 || piece->keySoundVolume || piece->keySoundIsMuted);
    EXPECT_EQ(encodeJsonText(*piece, JsonLayout::compact).value(),
              R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceEnd":4.0,"sourceStart":1.5,"speed":1.0})");
}

TEST(ClipSegment, FalseAndAbsentStayDifferentThroughARoundTrip)
{
    auto absent = decodeJsonText<ClipSegment>(minimalPiece).value();
    auto explicitFalse = absent;
    explicitFalse.cameraStyleIsAutomatic = false;
    EXPECT_NE(absent, explicitFalse);

    for (const auto& piece : {absent, explicitFalse}) {
        const auto text = encodeJsonText(piece, JsonLayout::pretty).value();
        EXPECT_EQ(decodeJsonText<ClipSegment>(text).value(), piece) << text;
    }
}

TEST(ClipSegment, EveryFieldSurvivesARoundTrip)
{
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceStart = 0.1;
    piece.sourceEnd = 7.25;
    piece.timelineStart = 3.3333333333333335;
    piece.speed = 0; // stored as read; the time mapping floors it
    piece.cameraStyle = CameraStyle{CameraShape::rectangle, true, 0.2, 0.8, 0.3, 12};
    piece.cameraStyleIsAutomatic = true;
    piece.cropRegion = CropRegion{1.2, -0.1, 0.5, 2};
    piece.screenMotion3D = ScreenMotion3D{{10, -5, 90, 0.25, 1.5, 0.1, -0.2}, ScreenMotionPose::identity()};
    piece.hidesCursor = false;
    piece.systemAudioVolume = 0.5;
    piece.deviceAudioVolume = 0;
    piece.microphoneVolume = 2;
    piece.linksStartToPrevious = true;
    piece.keySoundVolume = 0.75;
    piece.keySoundIsMuted = false;

    const auto text = encodeJsonText(piece, JsonLayout::pretty).value();
    EXPECT_EQ(decodeJsonText<ClipSegment>(text).value(), piece);
    // Sorted keys at every level.
    EXPECT_LT(text.find("\"cameraStyle\""), text.find("\"cameraStyleIsAutomatic\""));
    EXPECT_LT(text.find("\"keySoundIsMuted\""), text.find("\"keySoundVolume\""));
}

TEST(ClipSegment, ReadingRules)
{
    struct Case {
        const char* json;
        bool reads;
        const char* failingPath;
    };
    const Case cases[] = {
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":0,"sourceEnd":1})", false, "speed"},
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":0,"sourceEnd":1,"speed":null})", false, "speed"},
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":"0","sourceEnd":1,"speed":1})", false,
         "sourceStart"},
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":0,"sourceEnd":1,"speed":1,
             "cameraStyle":{"shape":"oval","isFullScreen":false,"centerX":0,"centerY":0,"sizeFraction":0.2,"cornerRadius":0}})",
         false, "cameraStyle.shape"},
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":0,"sourceEnd":1,"speed":1,
             "cameraStyle":{"shape":"circle","isFullScreen":false,"centerX":0,"centerY":0,"sizeFraction":0.2}})",
         false, "cameraStyle.cornerRadius"},
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":0,"sourceEnd":1,"speed":1,
             "screenMotion3D":{"startPose":{"tiltX":0,"tiltY":0,"spinZ":0,"perspective":0,"scale":1,"offsetX":0},
                               "endPose":{"tiltX":0,"tiltY":0,"spinZ":0,"perspective":0,"scale":1,"offsetX":0,"offsetY":0}}})",
         false, "screenMotion3D.startPose.offsetY"},
        {R"({"id":"0B5B1C6E-8A47-4D43-9D0C-0A9A2C1E6F10","sourceStart":0,"sourceEnd":1,"speed":-2,
             "timelineStart":null,"hidesCursor":null,"somethingNew":[1,2,3]})", true, ""},
    };
    for (const auto& c : cases) {
        const auto piece = decodeJsonText<ClipSegment>(c.json);
        EXPECT_EQ(piece.has_value(), c.reads) << c.json;
        if (!piece) {
            EXPECT_EQ(piece.error().path, c.failingPath) << c.json;
        } else {
            EXPECT_EQ(piece->speed, -2);
            EXPECT_FALSE(piece->timelineStart.has_value());
            EXPECT_FALSE(piece->hidesCursor.has_value());
        }
    }
}

} // namespace
} // namespace pal
