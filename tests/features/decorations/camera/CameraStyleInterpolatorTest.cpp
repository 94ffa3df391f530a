#include "features/decorations/camera/CameraStyleInterpolator.h"

#include "project/PieceFixtures.h"
#include "project/ProjectFixtures.h"
#include "support/ManualScheduler.h"

#include "project/ProjectDocument.h"
#include "project/ProjectStore.h"
#include "project/ScreenProjection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace pal {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using CameraStyleInterpolator::LayerResult;
using TimelineRun = TimelineMapper::Run;

constexpr double widescreen = 16.0 / 9.0;

CameraStyle fullScreen()
{
    CameraStyle s;
    s.isFullScreen = true;
    return s;
}

CameraStyle bubble(double centerX, CameraShape shape = CameraShape::square)
{
    CameraStyle s;
    s.shape = shape;
    s.centerX = centerX;
    s.centerY = 0.75;
    s.sizeFraction = 0.2;
    s.cornerRadius = 12;
    return s;
}

ClipSegment styled(ClipSegment p, CameraStyle s, std::optional<bool> automatic = std::nullopt)
{
    p.cameraStyle = s;
    p.cameraStyleIsAutomatic = automatic;
    return p;
}

// Styles keyed by the piece number of the run.
CameraStyleInterpolator::StyleLookup lookupByNumber(std::map<int, CameraStyle> styles)
{
    return [styles = std::move(styles)](const TimelineRun& run) { return styles.at(numberOf(*run.segmentID)); };
}

void expectRectNear(const CameraGeometry::Rect& actual, const CameraGeometry::Rect& expected, const std::string& where)
{
    EXPECT_NEAR(actual.widthFraction, expected.widthFraction, 1e-9) << where;
    EXPECT_NEAR(actual.heightFraction, expected.heightFraction, 1e-9) << where;
    EXPECT_NEAR(actual.centerX, expected.centerX, 1e-9) << where;
    EXPECT_NEAR(actual.centerY, expected.centerY, 1e-9) << where;
    EXPECT_NEAR(actual.cornerRadiusPoints, expected.cornerRadiusPoints, 1e-9) << where;
}

TEST(CameraStyleOfPiece, AutomaticStylesCountOnlyWithAutomaticFullScreen)
{
    CameraSettings settings;
    settings.shape = CameraShape::rectangle;
    settings.centerX = 0.1;
    settings.centerY = 0.2;
    settings.sizeFraction = 0.3;
    settings.cornerRadius = 7;
    const CameraStyle projectWide{CameraShape::rectangle, false, 0.1, 0.2, 0.3, 7};

    const ClipSegment plain = piece(1, 0, 5, 0);
    const ClipSegment own = styled(plain, bubble(0.4));
    const ClipSegment automaticFull = styled(plain, fullScreen(), true);
    struct Case {
        const char* name;
        const ClipSegment* piece;
        bool automaticFullScreenEnabled;
        CameraStyle expected;
    };
    const Case cases[] = {
        {"no piece", nullptr, true, projectWide},
        {"piece without a style", &plain, true, projectWide},
        {"piece with its own style", &own, false, bubble(0.4)},
        {"automatic style while enabled", &automaticFull, true, fullScreen()},
        {"automatic style while disabled", &automaticFull, false, projectWide},
    };
    for (const auto& c : cases) {
        settings.automaticFullScreenEnabled = c.automaticFullScreenEnabled;
        EXPECT_EQ(CameraStyleInterpolator::style(c.piece, settings), c.expected) << c.name;
    }
}

TEST(CameraPieceOfRun, LooksInTheTrackTheCameraFollows)
{
    RecordingProject project = testing::sampleProject();
    project.clipSegments = {piece(1, 0, 10, 0)};
    project.cameraSegments = {piece(2, 0, 10, 0)};
    const TimelineRun clipRun = contentRun(1, 0, 10, 1, 0, 10);
    const TimelineRun cameraRun = contentRun(2, 0, 10, 1, 0, 10);

    project.camera.isDetached = false;
    ASSERT_NE(CameraStyleInterpolator::segment(clipRun, project), nullptr);
    EXPECT_EQ(CameraStyleInterpolator::segment(clipRun, project)->id, idNumber(1));
    EXPECT_EQ(CameraStyleInterpolator::segment(cameraRun, project), nullptr);

    project.camera.isDetached = true;
    EXPECT_EQ(CameraStyleInterpolator::segment(clipRun, project), nullptr);
    EXPECT_EQ(CameraStyleInterpolator::segment(cameraRun, project)->id, idNumber(2));
    EXPECT_EQ(CameraStyleInterpolator::segment(gapRun(10, 10, 12), project), nullptr);
}

TEST(CameraLayers, BlendAcrossACutBetweenTouchingPieces)
{
    const std::vector<TimelineRun> runs{contentRun(1, 0, 10, 1, 0, 10), contentRun(2, 10, 20, 1, 10, 20)};
    const auto lookup = lookupByNumber({{1, fullScreen()}, {2, bubble(0.8)}});
    const auto full = CameraGeometry::rect(fullScreen(), widescreen);
    const auto small = CameraGeometry::rect(bubble(0.8), widescreen);
    const auto halfway = CameraStyleInterpolator::blendedLayer(fullScreen(), bubble(0.8), 0.5, widescreen).rect;
    struct Case {
        double t;
        CameraGeometry::Rect rect;
        double amount;
    };
    const Case cases[] = {
        {9.0, full, 1},      {9.79, full, 1}, {9.8, full, 1},  {10.0, halfway, 0.5},
        {10.2, small, 0},    {10.21, small, 0}, {15, small, 0},
    };
    for (const auto& c : cases) {
        const LayerResult result = CameraStyleInterpolator::layers(c.t, runs, lookup, widescreen);
        const std::string where = "t = " + std::to_string(c.t);
        ASSERT_EQ(result.layers.size(), 1u) << where;
        expectRectNear(result.layers.front().rect, c.rect, where);
        EXPECT_EQ(result.layers.front().opacity, 1.0) << where;
        EXPECT_NEAR(result.fullScreenAmount, c.amount, 1e-9) << where;
    }
    EXPECT_TRUE(CameraStyleInterpolator::layers(9.8, runs, lookup, widescreen).coversCanvas());
    EXPECT_FALSE(CameraStyleInterpolator::layers(9.9, runs, lookup, widescreen).coversCanvas());

    // Smootherstep: a quarter into the window the bubble has moved by 0.103515625 of the way.
    const auto quarter = CameraStyleInterpolator::layers(9.9, runs, lookup, widescreen);
    EXPECT_NEAR(quarter.fullScreenAmount, 1 - 0.103515625, 1e-9);
}

TEST(CameraLayers, NoBlendWithoutTouchingNeighbours)
{
    const auto lookup = lookupByNumber({{1, fullScreen()}, {2, bubble(0.8)}, {3, bubble(0.2)}});
    const auto full = CameraGeometry::rect(fullScreen(), widescreen);
    const auto second = CameraGeometry::rect(bubble(0.8), widescreen);
    const auto third = CameraGeometry::rect(bubble(0.2), widescreen);
    struct Case {
        const char* name;
        std::vector<TimelineRun> runs;
        double t;
        std::optional<CameraGeometry::Rect> rect; // none: no bubble
        double amount;
    };
    const std::vector<TimelineRun> apart{contentRun(1, 0, 10, 1, 0, 10), contentRun(2, 10, 20, 1, 10.002, 20)};
    const std::vector<TimelineRun> withGap{contentRun(1, 0, 5, 1, 0, 5), gapRun(5, 5, 7), contentRun(2, 5, 8, 1, 7, 10)};
    const Case cases[] = {
        {"0.002 s apart, before the end", apart, 9.95, full, 1},
        {"0.002 s apart, at the end", apart, 10.0, second, 0},
        {"0.002 s apart, after", apart, 10.05, second, 0},
        {"next to a gap", withGap, 4.95, full, 1},
        {"over a gap", withGap, 6, std::nullopt, 0},
        {"right after a gap", withGap, 7.0, second, 0},
        {"before the first run", withGap, -3, full, 1},
        {"after the last run", withGap, 30, second, 0},
        {"single run at its end", {contentRun(3, 0, 4, 1, 0, 4)}, 4, third, 0},
    };
    for (const auto& c : cases) {
        const LayerResult result = CameraStyleInterpolator::layers(c.t, c.runs, lookup, widescreen);
        EXPECT_EQ(result.fullScreenAmount, c.amount) << c.name;
        if (!c.rect) {
            EXPECT_EQ(result, CameraStyleInterpolator::emptyLayers) << c.name;
            continue;
        }
        ASSERT_EQ(result.layers.size(), 1u) << c.name;
        EXPECT_EQ(result.layers.front().rect, *c.rect) << c.name;
    }
    EXPECT_EQ(CameraStyleInterpolator::layers(1, {}, lookup, widescreen), CameraStyleInterpolator::emptyLayers);
}

TEST(CameraLayers, EarlierCutDecidesWhereWindowsOverlap)
{
    const std::vector<TimelineRun> runs{contentRun(1, 0, 10, 1, 0, 10), contentRun(2, 10, 10.3, 1, 10, 10.3),
                                contentRun(3, 10.3, 20, 1, 10.3, 20)};
    const auto lookup = lookupByNumber({{1, bubble(0.1)}, {2, bubble(0.5)}, {3, bubble(0.9)}});
    // In both windows (9.8...10.2 and 10.1...10.5): the first cut blends 1 into 2.
    const auto result = CameraStyleInterpolator::layers(10.15, runs, lookup, widescreen);
    const double e = smootherstep((10.15 - 9.8) / 0.4);
    ASSERT_EQ(result.layers.size(), 1u);
    EXPECT_NEAR(result.layers.front().rect.centerX, 0.1 + e * 0.4, 1e-12);
    // Past the first window only the second cut is left.
    const auto later = CameraStyleInterpolator::layers(10.3, runs, lookup, widescreen);
    EXPECT_NEAR(later.layers.front().rect.centerX, 0.7, 1e-9);
}

TEST(CameraLayers, BlendFractionIsLimitedToTheTwoStyles)
{
    const CameraStyle a = bubble(0.2, CameraShape::circle);
    const CameraStyle b = bubble(0.6, CameraShape::rectangle);
    const auto ra = CameraGeometry::rect(a, widescreen);
    const auto rb = CameraGeometry::rect(b, widescreen);
    EXPECT_EQ(CameraStyleInterpolator::blendedLayer(a, b, -1, widescreen).rect, ra);
    EXPECT_EQ(CameraStyleInterpolator::blendedLayer(a, b, std::numeric_limits<double>::quiet_NaN(), widescreen).rect, ra);
    EXPECT_EQ(CameraStyleInterpolator::blendedLayer(a, b, 3, widescreen).rect, rb);
    const auto mid = CameraStyleInterpolator::blendedLayer(a, b, 0.25, widescreen);
    EXPECT_DOUBLE_EQ(mid.rect.cornerRadiusPoints, ra.cornerRadiusPoints + 0.25 * (rb.cornerRadiusPoints - ra.cornerRadiusPoints));
    EXPECT_DOUBLE_EQ(mid.rect.heightFraction, ra.heightFraction + 0.25 * (rb.heightFraction - ra.heightFraction));
    EXPECT_EQ(mid.opacity, 1.0);
}

TEST(CameraLayers, ProjectLookupUsesThePieceStyleOrTheProjectLook)
{
    RecordingProject project = testing::sampleProject();
    project.camera.isDetached = false;
    project.clipSegments = {styled(piece(1, 0, 10, 0), bubble(0.3)), piece(2, 10, 20, 10)};
    const TimelineMapper mapper(project.clipSegments, 0, 20);
    const auto lookup = CameraStyleInterpolator::projectStyleLookup(project);
    const auto first = CameraStyleInterpolator::layers(5, mapper.runs(), lookup, widescreen);
    const auto second = CameraStyleInterpolator::layers(15, mapper.runs(), lookup, widescreen);
    EXPECT_EQ(first.layers.front().rect, CameraGeometry::rect(bubble(0.3), widescreen));
    EXPECT_EQ(second.layers.front().rect,
              CameraGeometry::rect(CameraStyleInterpolator::style(nullptr, project.camera), widescreen));
}

TEST(CameraLayers, ShrinkWhileZoomedIn)
{
    struct Case {
        const char* name;
        bool shrinks;
        double factor;
        double zoom;
        double fullScreen;
        double k; // expected share of the size kept
    };
    const Case cases[] = {
        {"half way to full shrink", true, 0.5, 1.75, 0, 0.75},
        {"full shrink at 2.5", true, 0.5, 2.5, 0, 0.5},
        {"no more past 2.5", true, 0.5, 4, 0, 0.5},
        {"at 1.001 nothing", true, 0.5, 1.001, 0, 1},
        {"a factor above 1 is 1", true, 1.4, 2.5, 0, 1},
        {"a factor below 0 is 0", true, -1, 1.75, 0, 0.5},
        {"half covered, half the shrink", true, 0.5, 2.5, 0.5, 0.75},
        {"covered canvas", true, 0.5, 2.5, 1, 1},
        {"switched off", false, 0.5, 2.5, 0, 1},
    };
    const CameraStyleInterpolator::Layer layer{CameraGeometry::rect(bubble(0.3), widescreen), 0.8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraSettings settings = CameraSettings::defaultSettings();
        settings.shrinksDuringZoom = c.shrinks;
        settings.zoomShrinkFactor = c.factor;
        const auto shrunk = CameraStyleInterpolator::shrunkForZoom({layer, layer}, c.zoom, c.fullScreen, settings);
        ASSERT_EQ(shrunk.size(), 2u);
        for (const auto& result : shrunk) {
            EXPECT_DOUBLE_EQ(result.rect.widthFraction, layer.rect.widthFraction * c.k);
            EXPECT_DOUBLE_EQ(result.rect.heightFraction, layer.rect.heightFraction * c.k);
            EXPECT_DOUBLE_EQ(result.rect.cornerRadiusPoints, layer.rect.cornerRadiusPoints * c.k);
            EXPECT_EQ(result.rect.centerX, layer.rect.centerX);
            EXPECT_EQ(result.rect.centerY, layer.rect.centerY);
            EXPECT_EQ(result.opacity, layer.opacity);
        }
    }
}

class CameraPieceResolution : public ::testing::Test {
protected:
    void open(RecordingProject project)
    {
        package = ProjectStore::createPackage("Camera", std::filesystem::path(dir.path().toStdString())).value();
        document = std::make_unique<ProjectDocument>(std::move(project), package, scheduler);
        QObject::connect(document.get(), &ProjectDocument::projectChanged, [this] { ++writes; });
    }
    // Closes any pending undo step.
    void settle() { scheduler.advance(ProjectDocument::editorCheckpointDelay); }

    QTemporaryDir dir;
    std::filesystem::path package;
    testing::ManualScheduler scheduler;
    std::unique_ptr<ProjectDocument> document;
    int writes = 0;
};

TEST_F(CameraPieceResolution, FollowingCameraWithoutClipPiecesGetsOnePieceAsOneUndoStep)
{
    RecordingProject project = testing::sampleProject();
    project.camera.isDetached = false;
    project.clipSegments.clear();
    project.trimRange = {1.5, 12};
    open(project);

    const auto id = CameraStyleInterpolator::soleCameraPieceID(*document);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(document->project().clipSegments.size(), 1u);
    const ClipSegment& made = document->project().clipSegments.front();
    EXPECT_EQ(made.id, *id);
    EXPECT_EQ(made.sourceStart, 1.5);
    EXPECT_EQ(made.sourceEnd, 12);
    EXPECT_EQ(made.timelineStart, 0.0);
    EXPECT_EQ(made.speed, 1);

    settle();
    EXPECT_TRUE(document->canUndo());
    // Asking again finds the stored piece through its run and writes nothing.
    EXPECT_EQ(CameraStyleInterpolator::soleCameraPieceID(*document), id);
    EXPECT_EQ(writes, 1);

    document->undo();
    EXPECT_TRUE(document->project().clipSegments.empty());
    EXPECT_FALSE(document->canUndo());
}

TEST_F(CameraPieceResolution, DetachedCameraStoresDerivedPiecesAndReturnsTheOneUnderTheRun)
{
    RecordingProject project = testing::sampleProject();
    project.camera.isDetached = true;
    project.cameraSegments.clear();
    // Different styles keep the two derived pieces apart.
    project.clipSegments = {styled(piece(1, 0, 8, 0), bubble(0.2)), styled(piece(2, 8, 20, 8), bubble(0.7))};
    open(project);
    const auto derived = CameraStyleInterpolator::cameraPieces(project);
    ASSERT_EQ(derived.size(), 2u);

    struct Case {
        double runStart;
        int expected;
    };
    // The cut at 8 s belongs to the earlier piece within the tolerance.
    for (const Case c : {Case{0, 1}, Case{8.0, 1}, Case{8.0005, 1}, Case{8.002, 2}, Case{19, 2}, Case{40, 1}}) {
        document->setProject(project);
        writes = 0;
        TimelineRun run{std::nullopt, 0, 20, 1, false, c.runStart, c.runStart + 1};
        const auto id = CameraStyleInterpolator::resolveCameraPieceID(run, *document);
        EXPECT_EQ(id, idNumber(c.expected)) << c.runStart;
        EXPECT_EQ(document->project().cameraSegments, derived) << c.runStart;
        EXPECT_EQ(writes, 1) << c.runStart;
    }
}

TEST_F(CameraPieceResolution, ADetachedCameraWithoutPiecesOfItsOwnStoresThemForItsSoleRun)
{
    // A new recording's camera: detached, its track still derived from the one clip piece.
    RecordingProject project = testing::sampleProject();
    project.camera.isDetached = true;
    project.cameraSegments.clear();
    project.clipSegments = {piece(3, 0, 20, 0)};
    open(project);

    const auto id = CameraStyleInterpolator::soleCameraPieceID(*document);
    EXPECT_EQ(id, idNumber(3));
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(document->project().cameraSegments.size(), 1u);
    EXPECT_EQ(document->project().cameraSegments[0].id, idNumber(3));
    EXPECT_EQ(CameraStyleInterpolator::soleCameraPieceID(*document), id);
    EXPECT_EQ(writes, 1) << "the stored piece is found again without a write";
}

TEST_F(CameraPieceResolution, RunsThatNeedNoPiecesWriteNothing)
{
    RecordingProject project = testing::sampleProject();
    project.camera.isDetached = true;
    project.cameraSegments = {piece(5, 0, 20, 0)};
    open(project);
    const TimelineRun withoutID{std::nullopt, 0, 20, 1, false, 0, 20};
    struct Case {
        const char* name;
        TimelineRun run;
        std::optional<Uuid> expected;
    };
    const Case cases[] = {
        {"a gap", gapRun(5, 5, 6), std::nullopt},
        {"a run with a piece id", contentRun(9, 0, 20, 1, 0, 20), idNumber(9)},
        {"a run without id over a track with pieces", withoutID, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraStyleInterpolator::resolveCameraPieceID(c.run, *document), c.expected) << c.name;

    project.camera.isDetached = false;
    document->setProject(project);
    writes = 0;
    EXPECT_EQ(CameraStyleInterpolator::resolveCameraPieceID(withoutID, *document), std::nullopt);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(document->project(), project);
}

TEST_F(CameraPieceResolution, SolePieceOnlyForAOneRunTrack)
{
    RecordingProject project = testing::sampleProject();
    project.camera.isDetached = false; // two clip pieces: two runs
    open(project);
    EXPECT_EQ(CameraStyleInterpolator::soleCameraPieceID(*document), std::nullopt);

    // A detached camera with one piece of its own over the shown source.
    project.camera.isDetached = true;
    project.cameraSegments = {piece(7, 0, 20, 0)};
    document->setProject(project);
    writes = 0;
    EXPECT_EQ(CameraStyleInterpolator::soleCameraPieceID(*document), idNumber(7));
    EXPECT_EQ(writes, 0);
}

} // namespace
} // namespace pal
