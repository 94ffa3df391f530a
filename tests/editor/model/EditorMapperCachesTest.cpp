#include "project/ProjectFixtures.h"

#include "editor/model/EditorMapperCaches.h"
#include "project/CameraStyleInterpolator.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using fixtures::piece;

// Clip pieces showing source 2–20 s and 30–50 s of a 0–60 s trim range.
RecordingProject project()
{
    RecordingProject p = testing::sampleProject();
    p.trimRange = {0, 60};
    p.clipSegments = std::vector<ClipSegment>{piece(1, 2, 20, 0), piece(2, 30, 50, 18)};
    p.camera.isDetached = false;
    return p;
}

TEST(EditorMapperCaches, RequestsWithoutAnEditBuildNothingAndAnyClipFieldRebuilds)
{
    EditorMapperCaches caches;
    RecordingProject p = project();
    const TimelineMapper& first = caches.screenMapper(p);
    EXPECT_EQ(first.timelineDuration(), 38.0);
    caches.screenMapper(p);
    caches.keySoundMapper(p);
    caches.keySoundMapper(p);
    EXPECT_EQ(caches.buildCount(), 2);

    // A copy of the project shares its lists: still nothing to build.
    const RecordingProject copy = p;
    caches.screenMapper(copy);
    EXPECT_EQ(caches.buildCount(), 2);

    // A look of one piece changes nothing in the mapper, but the list is no longer the same.
    const auto runs = caches.screenMapper(p).runs();
    p.clipSegments.edit()[0].cropRegion = CropRegion{};
    EXPECT_EQ(caches.screenMapper(p).runs(), runs);
    EXPECT_EQ(caches.buildCount(), 3);

    p.trimRange.end = 55;
    caches.screenMapper(p);
    EXPECT_EQ(caches.buildCount(), 4);
}

TEST(EditorMapperCaches, CameraFollowsTheClipTrackUntilDetached)
{
    EditorMapperCaches caches;
    RecordingProject p = project();
    p.cameraSegments = std::vector<ClipSegment>{piece(3, 0, 5, 0)};
    EXPECT_EQ(caches.cameraMapper(p).runs(), caches.screenMapper(p).runs());

    // Detached without pieces of its own: pieces derived from the clip pieces, within the trim range.
    p.camera.isDetached = true;
    p.cameraSegments = std::vector<ClipSegment>{};
    const auto derived = CameraStyleInterpolator::cameraPieces(p);
    EXPECT_EQ(caches.cameraMapper(p).runs(), TimelineMapper(derived, 0, 60).runs());

    // Detached with its own pieces: bounded by what the clip track shows (2–50 s), not the trim range.
    p.cameraSegments = std::vector<ClipSegment>{piece(4, 0, 60, std::nullopt)};
    const TimelineMapper& camera = caches.cameraMapper(p);
    ASSERT_EQ(camera.contentRuns().size(), 1u);
    EXPECT_EQ(camera.contentRuns()[0].sourceStart, 2.0);
    EXPECT_EQ(camera.contentRuns()[0].sourceEnd, 50.0);
}

TEST(EditorMapperCaches, KeySoundsGetAMapperAlsoWithoutPieces)
{
    EditorMapperCaches caches;
    RecordingProject p = project();
    EXPECT_EQ(caches.keySoundMapper(p).runs(), TimelineMapper({}, 2, 50).runs());

    // Nothing shown on the clip track: the trim range bounds it.
    p.clipSegments = std::vector<ClipSegment>{};
    p.keySoundSegments = std::vector<ClipSegment>{piece(5, 0, 60, std::nullopt)};
    EXPECT_EQ(caches.keySoundMapper(p).runs(), TimelineMapper(p.keySoundSegments.items(), 0, 60).runs());
}

} // namespace
} // namespace pal
