#include "project/JsonCoding.h"
#include "project/TextSubstitution.h"
#include "project/ZoomEvent.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pal {
namespace {

const std::string required =
    R"({"id":"a3c9e0f2-1b2c-4d5e-8f90-123456789abc","start":1,"peak":2,"end":3.5,"scale":2,)"
    R"("centerX":0.25,"centerY":0.75,"isAutomatic":false)";

TEST(ZoomEvent, WithoutOptionsWritesExactlyTheEightRequiredKeys)
{
    const auto zoom = decodeJsonText<ZoomEvent>(required + "}");
    ASSERT_TRUE(zoom.has_value()) << zoom.error().description();
    const Json written = Json::parse(encodeJsonText(*zoom, JsonLayout::compact).value());
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"centerX", "centerY", "end", "id", "isAutomatic", "peak", "scale", "start"}));
    EXPECT_EQ(zoom->effectiveTrackingMode(), ZoomTrackingMode::region);
    EXPECT_EQ(zoom->effectiveCenterSpace(), ZoomCenterSpace::source);
}

TEST(ZoomEvent, AbsentAndEmptyLinePointsStayDifferentThroughARoundTrip)
{
    const auto absent = decodeJsonText<ZoomEvent>(required + "}").value();
    const auto empty = decodeJsonText<ZoomEvent>(required + R"(,"linePoints":[]})").value();
    const auto drawn = decodeJsonText<ZoomEvent>(
        required + R"(,"trackingMode":"followLine","centerSpace":"canvas","linePoints":[)"
                   R"({"x":0.1,"y":0.2,"progress":0},{"x":1.2,"y":-0.1,"progress":1}]})").value();
    ASSERT_TRUE(empty.linePoints.has_value());
    EXPECT_TRUE(empty.linePoints->empty());
    EXPECT_NE(absent, empty);
    EXPECT_EQ(drawn.linePoints->at(1), (ZoomLinePoint{1.2, -0.1, 1}));
    for (const auto& zoom : {absent, empty, drawn}) {
        const auto text = encodeJsonText(zoom, JsonLayout::pretty).value();
        EXPECT_EQ(decodeJsonText<ZoomEvent>(text).value(), zoom) << text;
    }
    EXPECT_NE(encodeJsonText(empty, JsonLayout::compact).value().find(R"("linePoints":[])"), std::string::npos);
}

TEST(ZoomEvent, ReadingRules)
{
    struct Case {
        std::string json;
        std::string failurePath; // empty: it reads
    };
    const Case cases[] = {
        {required + R"(,"trackingMode":"threshold","centerSpace":null,"edgeSnap":0.6})", ""},
        {required + R"(,"trackingMode":"Region"})", "trackingMode"},
        {required + R"(,"centerSpace":"Canvas"})", "centerSpace"},
        {required + R"(,"linePoints":[{"x":0.1,"y":0.2}]})", "linePoints[0].progress"},
        {required + R"(,"linePoints":{}})", "linePoints"},
        {substituted(required, R"(,"isAutomatic":false)", "") + "}", "isAutomatic"},
        {substituted(required, R"("id":"a3c9e0f2)", R"("id":"a3c9e0fz)") + "}", "id"},
    };
    for (const auto& c : cases) {
        const auto zoom = decodeJsonText<ZoomEvent>(c.json);
        ASSERT_EQ(zoom.has_value(), c.failurePath.empty()) << c.json;
        if (!zoom) {
            EXPECT_EQ(zoom.error().path, c.failurePath) << c.json;
        }
    }
}

TEST(ZoomEvent, StoredValuesStayAsReadWhileTheirUseIsLimited)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> edgeSnap, motionBlur, hold;
        double effectiveEdgeSnap, effectiveMotionBlur, effectiveHold;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 0.25, 0, 0},
        {0.6, 1.5, 2, 0.45, 1, 2},
        {-0.1, -1, -3, 0, 0, 0},
        {0.3, 0.4, 0.5, 0.3, 0.4, 0.5},
        {nan, nan, nan, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ZoomEvent zoom;
        zoom.edgeSnap = c.edgeSnap;
        zoom.motionBlurIntensity = c.motionBlur;
        zoom.holdDuration = c.hold;
        EXPECT_EQ(zoom.effectiveEdgeSnap(), c.effectiveEdgeSnap);
        EXPECT_EQ(zoom.effectiveMotionBlurIntensity(), c.effectiveMotionBlur);
        EXPECT_EQ(zoom.effectiveHoldDuration(), c.effectiveHold);
    }

    const auto read = decodeJsonText<ZoomEvent>(required + R"(,"edgeSnap":0.6})").value();
    EXPECT_EQ(read.edgeSnap, 0.6);
    EXPECT_NE(encodeJsonText(read, JsonLayout::compact).value().find(R"("edgeSnap":0.6)"), std::string::npos);

    // Pointer-following modes ignore a stored canvas space.
    ZoomEvent cursorZoom;
    cursorZoom.centerSpace = ZoomCenterSpace::canvas;
    cursorZoom.trackingMode = ZoomTrackingMode::cursor;
    EXPECT_EQ(cursorZoom.effectiveCenterSpace(), ZoomCenterSpace::source);
    cursorZoom.trackingMode = ZoomTrackingMode::followLine;
    EXPECT_EQ(cursorZoom.effectiveCenterSpace(), ZoomCenterSpace::canvas);
}

} // namespace
} // namespace pal
