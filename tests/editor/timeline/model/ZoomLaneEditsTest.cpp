// The Zoom row's edits: where a zoom added at the playhead or drawn in the lane goes, how it is
// stored back in source time, where a copy goes, and the menu's commands.

#include "editor/timeline/model/ZoomLaneEdits.h"

#include "LaneFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline::testing {
namespace {

using namespace zoomlane;
using fixtures::piece;

ZoomEvent timelineZoom(double start, double end, std::optional<double> peak = std::nullopt)
{
    ZoomEvent z;
    z.id = Uuid::random();
    z.start = start;
    z.peak = peak.value_or((start + end) / 2);
    z.end = end;
    z.scale = 1.5;
    return z;
}

// A 20-s recording shown whole, with zooms stored at these spans.
RecordingProject withZooms(std::vector<std::pair<double, double>> spans)
{
    RecordingProject p = projectWithPieces({});
    std::vector<ZoomEvent> zooms;
    for (auto [s, e] : spans)
        zooms.push_back(timelineZoom(s, e));
    p.zoomEvents = zooms;
    return p;
}

TimelineMapper wholeMapper() { return TimelineMapper({}, 0, 20); }

TEST(ZoomLaneEditsTest, AddingAtThePlayheadFitsASecondIntoTheFreeStretch)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> zooms;
        double playhead;
        std::optional<std::pair<double, double>> added;
    };
    const Case cases[] = {
        {"at the start", {}, 0, std::pair(0.0, 0.5)},
        {"at the end", {}, 20, std::pair(19.5, 20.0)},
        {"in the middle", {}, 7, std::pair(6.5, 7.5)},
        {"at a zoom's end", {{2, 4}}, 4, std::pair(4.0, 4.5)},
        {"at a zoom's start", {{2, 4}}, 2, std::nullopt},
        {"inside a zoom", {{2, 4}}, 3, std::nullopt},
        {"cut back by the next zoom", {{2, 4}, {4.4, 6}}, 4.1, std::pair(4.0, 4.4)},
        {"a free stretch of 0.125 s", {{2, 4}, {4.125, 6}}, 4.05, std::nullopt},
        {"a free stretch of 0.16 s", {{2, 4}, {4.16, 6}}, 4.05, std::pair(4.0, 4.16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingProject project = withZooms(c.zooms);
        const auto added = addingZoomAtPlayhead(project, wholeMapper(), c.playhead);
        ASSERT_EQ(added.has_value(), c.added.has_value());
        if (!added)
            continue;
        ASSERT_EQ(added->project.zoomEvents.size(), c.zooms.size() + 1);
        const ZoomEvent& z = added->project.zoomEvents.back();
        EXPECT_EQ(z.id, added->id);
        EXPECT_DOUBLE_EQ(z.start, c.added->first);
        EXPECT_DOUBLE_EQ(z.end, c.added->second);
        EXPECT_DOUBLE_EQ(z.peak, c.playhead);
        EXPECT_EQ(z.scale, 2.0);
        EXPECT_EQ(z.trackingMode, ZoomTrackingMode::threshold);
        EXPECT_EQ(z.motionBlurIntensity, 0.2);
        EXPECT_FALSE(z.holdDuration.has_value());
        EXPECT_FALSE(z.isAutomatic);
        for (std::size_t i = 0; i < c.zooms.size(); ++i)
            EXPECT_EQ(added->project.zoomEvents[i], project.zoomEvents[i]) << "the others stay as they were";
    }
}

TEST(ZoomLaneEditsTest, ANewZoomIsStoredInSourceTimeOrNotAtAllWhenItsTimesComeOutOfOrder)
{
    // 0-5 s of the recording, then 10-15 s after it: timeline 7 s is source 12 s.
    RecordingProject cut = projectWithPieces({piece(1, 0, 5, 0), piece(2, 10, 15, 5)});
    const TimelineMapper cutMapper(cut.clipSegments, 0, 20);
    const auto added = addingZoomAtPlayhead(cut, cutMapper, 7);
    ASSERT_TRUE(added);
    const ZoomEvent& z = added->project.zoomEvents.back();
    EXPECT_DOUBLE_EQ(z.start, 11.5);
    EXPECT_DOUBLE_EQ(z.peak, 12);
    EXPECT_DOUBLE_EQ(z.end, 12.5);

    // A drawn zoom across the cut: its hold becomes the source it covers around the peak.
    const auto drawn = addingDrawnZoom(cut, cutMapper, 4, 6);
    ASSERT_TRUE(drawn);
    const ZoomEvent& d = drawn->project.zoomEvents.back();
    EXPECT_NEAR(d.start, 3.65, 1e-9);
    EXPECT_NEAR(d.end, 11.35, 1e-9);
    EXPECT_NEAR(*d.holdDuration, 11 - 4, 1e-9);

    // Pieces against source order: the second half of the recording first. A zoom across the
    // join would run backwards in source time; nothing is added.
    RecordingProject swapped = projectWithPieces({piece(1, 10, 20, 0), piece(2, 0, 10, 10)});
    const TimelineMapper swappedMapper(swapped.clipSegments, 0, 20);
    EXPECT_FALSE(addingZoomAtPlayhead(swapped, swappedMapper, 9.8));
    EXPECT_TRUE(addingZoomAtPlayhead(swapped, swappedMapper, 5));
}

TEST(ZoomLaneEditsTest, DrawingFitsTheSpanIntoTheFreeStretchAroundItsMiddle)
{
    struct Case {
        const char* what;
        double a, b;
        std::optional<std::array<double, 4>> zoom; // start, peak, end, hold
    };
    // One zoom already at 8...10.
    const Case cases[] = {
        {"left to right", 2, 4, std::array{1.65, 3.0, 4.35, 2.0}},
        {"right to left", 4, 2, std::array{1.65, 3.0, 4.35, 2.0}},
        {"ramps cut at the timeline's start", 0.1, 1, std::array{0.0, 0.55, 1.35, 0.9}},
        {"across the zoom, middle before it", 5, 9, std::array{4.65, 6.5, 8.0, 3.0}},
        {"across the zoom, middle inside it", 7, 11, std::nullopt},
        {"right after the zoom", 10, 12, std::array{10.0, 11.0, 12.35, 2.0}},
        {"a span of 0.15 s", 2, 2.15, std::nullopt},
        {"fitted to 0.15 s or less", 7.88, 8.08, std::nullopt},
        {"past the timeline's end", 19, 25, std::array{18.65, 19.5, 20.0, 1.0}},
    };
    const RecordingProject project = withZooms({{8, 10}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto added = addingDrawnZoom(project, wholeMapper(), c.a, c.b);
        ASSERT_EQ(added.has_value(), c.zoom.has_value());
        if (!added)
            continue;
        const ZoomEvent& z = added->project.zoomEvents.back();
        EXPECT_NEAR(z.start, (*c.zoom)[0], 1e-12);
        EXPECT_NEAR(z.peak, (*c.zoom)[1], 1e-12);
        EXPECT_NEAR(z.end, (*c.zoom)[2], 1e-12);
        EXPECT_NEAR(*z.holdDuration, (*c.zoom)[3], 1e-12);
    }
}

TEST(ZoomLaneEditsTest, TheDraftTimeIsHeldToTheStrip)
{
    const TimelineGeometry geometry{10, 1000, 0};
    EXPECT_DOUBLE_EQ(draftTime(500, geometry), 5);
    EXPECT_DOUBLE_EQ(draftTime(-40, geometry), 0);
    EXPECT_DOUBLE_EQ(draftTime(1400, geometry), 10);
    EXPECT_DOUBLE_EQ(draftTime(fixtures::nan, geometry), 0);
    EXPECT_DOUBLE_EQ(draftTime(300, TimelineGeometry{10, 0, 0}), 0) << "no width: the origin";
}

TEST(ZoomLaneEditsTest, ACopyGoesAfterTheZoomWhenThereIsRoomElseBeforeItElseNowhere)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> others;
        std::pair<double, double> zoom;
        std::optional<std::pair<double, double>> copy;
    };
    const Case cases[] = {
        {"room after", {}, {2, 3}, std::pair(3.0, 4.0)},
        {"another zoom right after", {{3, 5}}, {2, 3}, std::pair(1.0, 2.0)},
        {"room after, up to the next zoom", {{3, 5}}, {0.5, 1.5}, std::pair(1.5, 2.5)},
        {"no room after, and before would start before 0", {{3, 5}}, {0.5, 3}, std::nullopt},
        {"a little room after, enough before", {{3.5, 5}}, {2, 3}, std::pair(1.0, 2.0)},
        {"no room either side", {{1, 2}, {3, 4}}, {2, 3}, std::nullopt},
        {"at the timeline's end", {}, {19, 20}, std::pair(18.0, 19.0)},
        {"0.05 s long", {}, {2, 2.05}, std::nullopt},
        {"0.06 s long", {}, {2, 2.06}, std::pair(2.06, 2.12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZoomEvent> zooms;
        for (auto [s, e] : c.others)
            zooms.push_back(timelineZoom(s, e));
        ZoomEvent z = timelineZoom(c.zoom.first, c.zoom.second);
        z.holdDuration = 0.3;
        zooms.push_back(z);
        const auto copy = duplicatePlacement(z, zooms, 20);
        ASSERT_EQ(copy.has_value(), c.copy.has_value());
        if (!copy)
            continue;
        EXPECT_NE(copy->id, z.id);
        EXPECT_NEAR(copy->start, c.copy->first, 1e-12);
        EXPECT_NEAR(copy->end, c.copy->second, 1e-12);
        EXPECT_NEAR(copy->peak - copy->start, z.peak - z.start, 1e-12);
        EXPECT_EQ(copy->holdDuration, z.holdDuration);
        EXPECT_EQ(copy->scale, z.scale);
    }

    // Through the project: the copy is stored at the end of the list.
    const RecordingProject project = withZooms({{2, 3}});
    const auto added = duplicatingZoom(project, wholeMapper(), project.zoomEvents[0]);
    ASSERT_TRUE(added);
    ASSERT_EQ(added->project.zoomEvents.size(), 2u);
    EXPECT_EQ(added->project.zoomEvents[1].id, added->id);
    EXPECT_DOUBLE_EQ(added->project.zoomEvents[1].start, 3);
}

TEST(ZoomLaneEditsTest, MenuCommandsChangeOnlyTheZoomTheyNameAndNothingWhenItIsGone)
{
    const RecordingProject project = withZooms({{2, 3}, {5, 6}, {1, 1.5}});
    const Uuid second = project.zoomEvents[1].id;

    const auto scaled = settingZoomScale(project, second, 2.37);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->zoomEvents[1].scale, 2.37) << "stored exactly";
    EXPECT_EQ(scaled->zoomEvents[0], project.zoomEvents[0]);

    const auto deleted = deletingZoom(project, second);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->zoomEvents.size(), 2u);
    EXPECT_EQ(deleted->zoomEvents[0], project.zoomEvents[0]);
    EXPECT_EQ(deleted->zoomEvents[1], project.zoomEvents[2]) << "the others keep their order";

    ZoomEvent moved = timelineZoom(7, 8);
    moved.id = second;
    const auto updated = updatingZoom(project, wholeMapper(), moved);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->zoomEvents[1], moved);

    const Uuid gone = Uuid::random();
    ZoomEvent unknown = moved;
    unknown.id = gone;
    EXPECT_FALSE(settingZoomScale(project, gone, 3));
    EXPECT_FALSE(deletingZoom(project, gone));
    EXPECT_FALSE(updatingZoom(project, wholeMapper(), unknown));

    const auto none = deletingAllZooms(project);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->zoomEvents.empty());
    EXPECT_FALSE(deletingAllZooms(*none)) << "no zooms: nothing to write";
}

TEST(ZoomLaneEditsTest, TheFreeStretchExcludesAZoomsStartAndIncludesItsEnd)
{
    const std::vector<ZoomEvent> zooms{timelineZoom(2, 4), timelineZoom(6, 8)};
    EXPECT_EQ(freeZoomGap(5, zooms, 20), (FreeStretch{4, 6}));
    EXPECT_EQ(freeZoomGap(4, zooms, 20), (FreeStretch{4, 6}));
    EXPECT_FALSE(freeZoomGap(2, zooms, 20));
    EXPECT_EQ(freeZoomGap(9, zooms, 20), (FreeStretch{8, 20}));
    EXPECT_FALSE(freeZoomGap(0, {}, 0)) << "an empty timeline has no room";
    EXPECT_EQ(freeZoomGap(3, {}, 10), (FreeStretch{0, 10}));
}

} // namespace
} // namespace pal::timeline::testing
