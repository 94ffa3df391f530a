#include "project/CameraStyleInterpolator.h"

#include "PieceFixtures.h"
#include "ProjectFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pal {
namespace {

using namespace fixtures;
using CameraStyleInterpolator::cameraPieces;
using CameraStyleInterpolator::cameraTrackMapper;
using CameraStyleInterpolator::mergingContiguousPieces;

// Expected camera piece; id number 0 stands for the project's own id.
struct Expected {
    int n;
    double sourceStart;
    double sourceEnd;
    double timelineStart;
    double speed = 1;
};

CameraStyle bubble(double centerX)
{
    CameraStyle style;
    style.centerX = centerX;
    style.sizeFraction = 0.2;
    return style;
}

ClipSegment withCrop(ClipSegment p, double x)
{
    p.cropRegion = CropRegion{x, 0, 0.5, 0.5};
    return p;
}

ClipSegment withStyle(ClipSegment p, double centerX)
{
    p.cameraStyle = bubble(centerX);
    return p;
}

ClipSegment withEverything(ClipSegment p)
{
    p.cropRegion = CropRegion{0.1, 0.1, 0.5, 0.5};
    p.hidesCursor = true;
    p.systemAudioVolume = 0.5;
    p.deviceAudioVolume = 0.4;
    p.microphoneVolume = 0.3;
    p.linksStartToPrevious = true;
    p.keySoundVolume = 0.2;
    p.keySoundIsMuted = true;
    p.cameraStyle = bubble(0.3);
    p.cameraStyleIsAutomatic = true;
    return p;
}

struct Case {
    std::string name;
    std::vector<ClipSegment> clips;
    TrimRange trim;
    std::vector<Expected> expected;
};

TEST(CameraPieces, DerivedFromTheClipTrack)
{
    const std::vector<Case> cases{
        {"no clip pieces: the trim range under the project's id", {}, {2, 10}, {{0, 2, 10, 0}}},
        {"pieces that normalize to nothing give nothing",
         {piece(1, 30, 40, std::nullopt), piece(2, 50, 60, std::nullopt)},
         {2, 10},
         {}},
        {"touching pieces that differ only in crop join",
         {withCrop(piece(1, 0, 4, 0), 0.1), withCrop(piece(2, 4, 9, 4), 0.4)},
         {0, 10},
         {{1, 0, 9, 0}}},
        {"different camera styles stay apart",
         {withStyle(piece(1, 0, 4, 0), 0.2), withStyle(piece(2, 4, 9, 4), 0.8)},
         {0, 10},
         {{1, 0, 4, 0}, {2, 4, 9, 4}}},
        {"a source gap stays a cut", {piece(1, 0, 4, 0), piece(2, 5, 9, 4)}, {0, 10}, {{1, 0, 4, 0}, {2, 5, 9, 4}}},
        {"a timeline gap stays a cut", {piece(1, 0, 4, 0), piece(2, 4, 9, 6)}, {0, 10}, {{1, 0, 4, 0}, {2, 4, 9, 6}}},
        {"speed above 4 becomes 4", {piece(1, 0, 8, 0, 8)}, {0, 10}, {{1, 0, 8, 0, 4}}},
        {"speed below 0.25 becomes 0.25", {piece(1, 0, 8, 0, 0.1)}, {0, 10}, {{1, 0, 8, 0, 0.25}}},
        {"stored out of order, returned in timeline order",
         {piece(2, 4, 9, 4), piece(1, 0, 3, 0)},
         {0, 10},
         {{1, 0, 3, 0}, {2, 4, 9, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = testing::sampleProject();
        project.clipSegments = c.clips;
        project.trimRange = c.trim;
        const auto pieces = cameraPieces(project);
        ASSERT_EQ(pieces.size(), c.expected.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& e = c.expected[i];
            EXPECT_EQ(pieces[i].id, e.n == 0 ? project.id : idNumber(e.n));
            EXPECT_EQ(pieces[i].sourceStart, e.sourceStart);
            EXPECT_EQ(pieces[i].sourceEnd, e.sourceEnd);
            EXPECT_EQ(pieces[i].timelineStart, e.timelineStart);
            EXPECT_EQ(pieces[i].speed, e.speed);
        }
    }
}

TEST(CameraPieces, KeepOnlyTimingAndCameraLook)
{
    RecordingProject project = testing::sampleProject();
    project.clipSegments = {withEverything(piece(1, 0, 4, 0, 2))};
    const auto pieces = cameraPieces(project);
    ASSERT_EQ(pieces.size(), 1u);
    ClipSegment expected = piece(1, 0, 4, 0, 2);
    expected.cameraStyle = bubble(0.3);
    expected.cameraStyleIsAutomatic = true;
    EXPECT_EQ(pieces[0], expected);
}

TEST(CameraPieces, EndlessTrimWithoutClipsGivesNothing)
{
    RecordingProject project = testing::sampleProject();
    project.clipSegments.clear();
    project.trimRange = {0, inf};
    EXPECT_TRUE(cameraPieces(project).empty());
    project.trimRange = {nan, 10};
    EXPECT_TRUE(cameraPieces(project).empty());
}

TEST(CameraPieces, MergingSortsStablyAndKeepsTheFirstPiece)
{
    // Equal starts keep their input order; an absent start counts as 0.
    ClipSegment late = piece(3, 20, 30, 5);
    ClipSegment absent = piece(1, 0, 2, std::nullopt);
    ClipSegment zero = piece(2, 10, 12, 0);
    auto sorted = mergingContiguousPieces({late, absent, zero});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(numberOf(sorted[0].id), 1);
    EXPECT_EQ(numberOf(sorted[1].id), 2);
    EXPECT_EQ(numberOf(sorted[2].id), 3);

    // Three touching, continuing pieces become one with the first one's id, start and style.
    ClipSegment a = withStyle(piece(4, 1, 3, 2, 2), 0.5);
    ClipSegment b = withStyle(piece(5, 3, 5, 3, 2), 0.5);
    ClipSegment c = withStyle(piece(6, 5, 7, 4, 2), 0.5);
    const auto merged = mergingContiguousPieces({c, a, b});
    ASSERT_EQ(merged.size(), 1u);
    ClipSegment expected = a;
    expected.sourceEnd = 7;
    EXPECT_EQ(merged[0], expected);

    EXPECT_TRUE(mergingContiguousPieces({}).empty());
}

// The Clip track shows source 3-8 and 10-14 of a 0-20 trim range; a camera piece without a timeline
// start is laid over the source range its mapper is given.
TEST(CameraTrackMapper, FollowsTheClipTrackOrMapsTheCamerasOwnPieces)
{
    struct MapperCase {
        std::string name;
        bool detached;
        std::vector<ClipSegment> cameraSegments;
        std::vector<TimelineMapper::Run> expected; // empty: the screen mapper's runs
    };
    const std::vector<MapperCase> cases{
        {"following camera: the Clip track's mapping", false, {piece(7, 0, 20, std::nullopt)}, {}},
        {"detached without pieces: derived pieces over the trim range", true, {},
         {contentRun(1, 3, 8, 1, 0, 5), contentRun(2, 10, 14, 1, 5, 9)}},
        {"detached with pieces: over the source the Clip track shows", true, {piece(7, 0, 20, std::nullopt)},
         {contentRun(7, 3, 14, 1, 0, 11)}},
    };
    for (const MapperCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = testing::sampleProject();
        project.trimRange = {0, 20};
        project.clipSegments = {piece(1, 3, 8, 0), piece(2, 10, 14, 5)};
        project.camera.isDetached = c.detached;
        project.cameraSegments = c.cameraSegments;
        const TimelineMapper screen(project.clipSegments.items(), 0, 20);
        const TimelineMapper camera = cameraTrackMapper(project, screen);
        EXPECT_EQ(camera.runs(), c.expected.empty() ? screen.runs() : c.expected);
    }

    // Without anything shown on the Clip track the camera's own pieces span the trim range.
    RecordingProject project = testing::sampleProject();
    project.trimRange = {0, 20};
    project.clipSegments = {piece(1, 30, 40, std::nullopt)};
    project.cameraSegments = {piece(7, 0, 20, std::nullopt)};
    project.camera.isDetached = true;
    const TimelineMapper nothingShown(project.clipSegments.items(), 0, 20);
    ASSERT_TRUE(nothingShown.contentRuns().empty());
    const std::vector<TimelineMapper::Run> whole{contentRun(7, 0, 20, 1, 0, 20)};
    EXPECT_EQ(cameraTrackMapper(project, nothingShown).runs(), whole);
}

} // namespace
} // namespace pal
