#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"

#include "project/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace pal {
namespace {

CursorEvent click(double t, double x = 0.5, double y = 0.5)
{
    return {t, x, y, CursorType::arrow, CursorEventKind::leftClick};
}

struct Span {
    double start, peak, end, hold;
};

TEST(AutomaticZoomEvents, ClustersClicksByTheGapToThePreviousClick)
{
    const struct {
        std::vector<double> clicks;
        std::vector<Span> zooms;
    } cases[] = {
        {{1, 4, 7, 10}, {{0.5, 6.5, 12.5, 11}}},
        {{3.0, 7.9}, {{2.5, 6.45, 10.4, 6.9}}},
        {{3.0, 8.0}, {{2.5, 4.0, 5.5, 2}, {7.5, 9.0, 10.5, 2}}}, // a gap of exactly 5 s starts a new cluster
        {{0.2}, {{0, 1.2, 2.7, 2}}},                             // the start is not pulled below 0
        {{10, 3, 6}, {{2.5, 7.5, 12.5, 9}}},                     // recorded out of order
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<CursorEvent> events;
        for (double t : c.clicks)
            events.push_back(click(t));
        const auto zooms = automaticZoomEvents(events);
        ASSERT_EQ(zooms.size(), c.zooms.size()) << testing::PrintToString(c.clicks);
        for (std::size_t i = 0; i < zooms.size(); ++i) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(c.clicks) << " zoom " << i);
            EXPECT_NEAR(zooms[i].start, c.zooms[i].start, 1e-12);
            EXPECT_NEAR(zooms[i].peak, c.zooms[i].peak, 1e-12);
            EXPECT_NEAR(zooms[i].end, c.zooms[i].end, 1e-12);
            ASSERT_TRUE(zooms[i].holdDuration.has_value());
            EXPECT_NEAR(*zooms[i].holdDuration, c.zooms[i].hold, 1e-12);
        }
    }
}

TEST(AutomaticZoomEvents, CentreKeepsTheHalfSizeViewInsideTheRecording)
{
    const struct {
        double x, y, scale, centerX, centerY;
    } cases[] = {
        {0.95, 0.1, 2, 0.75, 0.25},
        {0.4, 0.6, 2, 0.4, 0.6},
        {0.0, 1.0, 4, 0.375, 0.625},
        {0.9, 0.1, 1, 0.5, 0.5}, // no magnification: the middle
        {std::nan(""), 0.3, 2, 0.5, 0.3},
    };
    for (const auto& c : cases) {
        const std::vector<CursorEvent> events{click(1, c.x, c.y)};
        const auto zooms = automaticZoomEvents(events, {.scale = c.scale});
        ASSERT_EQ(zooms.size(), 1u);
        EXPECT_DOUBLE_EQ(zooms[0].centerX, c.centerX) << c.x;
        EXPECT_DOUBLE_EQ(zooms[0].centerY, c.centerY) << c.y;
        EXPECT_EQ(zooms[0].scale, c.scale);
    }
}

TEST(AutomaticZoomEvents, FirstOfEqualTimesGivesTheCentreAndMovesAreIgnored)
{
    const std::vector<CursorEvent> events{{2, 0.9, 0.9, CursorType::arrow, CursorEventKind::move}, click(2, 0.3, 0.4),
                                          click(2, 0.6, 0.7), {2.5, 0.1, 0.1, CursorType::arrow, CursorEventKind::move},
                                          click(std::nan(""), 0.1, 0.1)};
    const auto zooms = automaticZoomEvents(events);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0].centerX, 0.3);
    EXPECT_EQ(zooms[0].centerY, 0.4);

    const std::vector<CursorEvent> movesOnly{{1, 0.2, 0.2, CursorType::arrow, CursorEventKind::move}};
    EXPECT_TRUE(automaticZoomEvents(movesOnly).empty());
}

TEST(AutomaticZoomEvents, WritesAThresholdZoomWithoutTheEngineDefaultedKeys)
{
    const std::vector<CursorEvent> events{click(1, 0.2, 0.3), click(20, 0.2, 0.3)};
    const auto zooms = automaticZoomEvents(events);
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_NE(zooms[0].id, zooms[1].id);
    const auto text = encodeJsonText(zooms[0], JsonLayout::compact);
    ASSERT_TRUE(text.has_value());
    const Json written = Json::parse(*text);
    std::set<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"centerX", "centerY", "end", "holdDuration", "id", "isAutomatic",
                                           "motionBlurIntensity", "peak", "scale", "start", "trackingMode"}));
    EXPECT_EQ(written["isAutomatic"], true);
    EXPECT_EQ(written["trackingMode"], "threshold");
    EXPECT_EQ(written["motionBlurIntensity"], 0.2);
    EXPECT_EQ(decodeJsonText<ZoomEvent>(*text).value(), zooms[0]);
}

} // namespace
} // namespace pal
