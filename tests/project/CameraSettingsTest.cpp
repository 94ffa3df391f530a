#include "project/CameraSettings.h"
#include "project/JsonCoding.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pal {
namespace {

constexpr double widescreen = 16.0 / 9.0;
constexpr double vertical = 0.5625;

TEST(CameraSettings, DefaultIsTheBottomRightAnchorOfASquareAndRoundTrips)
{
    const CameraSettings camera = CameraSettings::defaultSettings();
    EXPECT_EQ(camera.shape, CameraShape::square);
    EXPECT_EQ(camera.centerX, 0.85);
    EXPECT_EQ(camera.centerY, 0.7644444444444445);
    EXPECT_EQ(matchingCameraPosition(camera.centerX, camera.centerY, camera.shape, camera.sizeFraction, widescreen),
              CameraPosition::bottomRight);
    EXPECT_EQ(encodeJsonText(camera, JsonLayout::compact).value(),
              R"({"automaticFullScreenEnabled":true,"centerX":0.85,"centerY":0.7644444444444445,"cornerRadius":12.0,)"
              R"("enabled":false,"isDetached":true,"mirrored":true,"shadowEnabled":true,"shape":"square",)"
              R"("shrinksDuringZoom":true,"sizeFraction":0.22,"zoomShrinkFactor":0.6})");
    EXPECT_EQ(decodeJsonText<CameraSettings>(encodeJsonText(camera, JsonLayout::pretty).value()).value(), camera);
}

TEST(CameraSettings, EveryKeyIsRequired)
{
    const Json complete = Json::parse(encodeJsonText(CameraSettings::defaultSettings(), JsonLayout::compact).value());
    for (const auto& [key, value] : complete.items()) {
        Json missing = complete;
        missing.erase(key);
        const auto camera = decodeJsonText<CameraSettings>(missing.dump());
        ASSERT_FALSE(camera.has_value()) << key;
        EXPECT_EQ(camera.error().path, key);
    }
    Json wrongShape = complete;
    wrongShape["shape"] = "Circle";
    EXPECT_FALSE(decodeJsonText<CameraSettings>(wrongShape.dump()).has_value());
}

TEST(CameraPosition, AnchorCentres)
{
    struct Case {
        CameraPosition position;
        CameraShape shape;
        double size, aspect;
        double x, y;
    };
    const Case cases[] = {
        {CameraPosition::bottomRight, CameraShape::square, 0.22, widescreen, 0.85, 0.7644444444444445},
        {CameraPosition::bottomRight, CameraShape::rectangle, 0.22, widescreen, 0.85, 0.85},
        {CameraPosition::topLeft, CameraShape::circle, 0.3, vertical, 0.19, 0.124375},
        {CameraPosition::topCenter, CameraShape::circle, 0.3, vertical, 0.5, 0.124375},
        {CameraPosition::centerRight, CameraShape::rectangle, 0.3, 1.0, 0.81, 0.5},
        {CameraPosition::bottomLeft, CameraShape::rectangle, 0.4, 1.0, 0.24, 0.96 - 0.5625 * 0.4 * 0.5},
        {CameraPosition::center, CameraShape::square, 0.9, 3.0, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        const QPointF centre = cameraCenter(c.position, c.shape, c.size, c.aspect);
        EXPECT_NEAR(centre.x(), c.x, 1e-12) << rawValue(c.position);
        EXPECT_NEAR(centre.y(), c.y, 1e-12) << rawValue(c.position);
    }
}

TEST(CameraPosition, MatchingFindsTheFirstAnchorWithinTolerance)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
        CameraShape shape;
        double size, aspect;
        std::optional<CameraPosition> expected;
    };
    const Case cases[] = {
        {0.19 + 0.009, 0.124375 - 0.009, CameraShape::circle, 0.3, vertical, CameraPosition::topLeft},
        {0.19 - 0.009, 0.124375 + 0.009, CameraShape::circle, 0.3, vertical, CameraPosition::topLeft},
        {0.19 + 0.02, 0.124375, CameraShape::circle, 0.3, vertical, std::nullopt},
        {0.19, 0.124375 + 0.02, CameraShape::circle, 0.3, vertical, std::nullopt},
        {0.5, 0.5, CameraShape::square, 0.22, widescreen, CameraPosition::center},
        // Anchors that share a centre: the first in case order wins.
        {0.5, 0.5, CameraShape::square, 0.92, 1.0, CameraPosition::topLeft},
        {0.5, 0.5, CameraShape::square, 0.92, widescreen, CameraPosition::centerLeft},
        {nan, 0.5, CameraShape::square, 0.22, widescreen, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchingCameraPosition(c.x, c.y, c.shape, c.size, c.aspect), c.expected) << c.x << ", " << c.y;
}

} // namespace
} // namespace pal
