// The crop draft and its geometry, on the numbers a user sees: minimum sizes, free and locked
// drags, the aspect menu, typed pixels, what a confirm commits, which handle a drag grabs, and the
// window's place beside the editor.
#include "editor/crop/CropDraftSession.h"
#include "editor/crop/CropGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace pal {
namespace {

constexpr double geometryTolerance = 1e-9;

void expectRegionNear(const CropRegion& actual, const CropRegion& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, geometryTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, geometryTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, geometryTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, geometryTolerance) << what;
}

struct DraftCase {
    std::string name;
    QSizeF source;
    CropRegion start;
    std::function<void(CropDraftSession&)> edit;
    CropRegion expected;
    double canvasRatio = 16.0 / 9.0;
};

TEST(CropDraftSession, EditsGiveTheRegionsOfTheWorkedExamples)
{
    const QSizeF hd(1920, 1080), square(1000, 1000);
    const CropRegion from{0.3, 0.3, 0.2, 0.2}, locked{0.2, 0.2, 0.4, 0.4};
    const std::vector<DraftCase> cases{
        {"a tiny stored crop opens at the 39 x 32 minimum", hd, {0, 0, 0.001, 0.001}, [](auto&) {},
         {0, 0, 39.0 / 1920, 32.0 / 1080}},
        {"a 20-pixel-high source can only be taken whole in height", {1000, 20}, {0.1, 0.4, 0.5, 0.2},
         [](CropDraftSession& s) { s.move(0, 0.3, s.cropRegion()); }, {0.1, 0, 0.5, 1}},
        {"free bottom-right dragged past the opposite corner pushes it to the border", square, {},
         [&](CropDraftSession& s) { s.resize(CropResizeHandle::bottomRight, -0.5, -0.5, from); }, {0, 0, 0.032, 0.032}},
        {"free top-left dragged past the opposite corner stops at the minimum", square, {},
         [&](CropDraftSession& s) { s.resize(CropResizeHandle::topLeft, 0.5, 0.5, from); },
         {0.468, 0.468, 0.032, 0.032}},
        {"square lock, top-left: the width moved more and decides", square, {},
         [&](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::square);
             s.resize(CropResizeHandle::topLeft, 0.1, 0.05, locked);
         },
         {0.3, 0.3, 0.3, 0.3}},
        {"square lock, top edge keeps the horizontal centre", square, {},
         [&](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::square);
             s.resize(CropResizeHandle::top, 0, 0.05, locked);
         },
         {0.225, 0.25, 0.35, 0.35}},
        {"square lock, right edge keeps the vertical centre", square, {},
         [&](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::square);
             s.resize(CropResizeHandle::right, 0.1, 0.05, locked);
         },
         {0.2, 0.15, 0.5, 0.5}},
        {"ratio 2, equal relative changes: the width decides", square, {},
         [&](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::canvas);
             s.resize(CropResizeHandle::bottomRight, 0.1, 0.1, locked);
         },
         {0.2, 0.2, 0.5, 0.25}, 2.0},
        {"square lock, top edge near the left border grows to twice the centre's distance", square, {},
         [](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::square);
             s.resize(CropResizeHandle::top, 0, -0.25, {0.05, 0.3, 0.2, 0.2});
         },
         {0, 0.2, 0.3, 0.3}},
        {"square lock on a wide source: the height hits the source", hd, {},
         [](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::square);
             s.resize(CropResizeHandle::bottomRight, 0.1, 0, {0, 0, 0.5, 0.5});
         },
         {0, 0, 0.5625, 1}},
        {"16:9 on the full frame of a 16:9 source changes nothing", hd, {},
         [](CropDraftSession& s) { s.setAspectConstraint(CropAspectConstraint::widescreen); }, {0, 0, 1, 1}},
        {"1:1 on the full frame gives the centred 1080 x 1080", hd, {},
         [](CropDraftSession& s) { s.setAspectConstraint(CropAspectConstraint::square); },
         {420.0 / 1920, 0, 1080.0 / 1920, 1}},
        {"9:16 on the full frame gives a centred portrait strip", hd, {},
         [](CropDraftSession& s) { s.setAspectConstraint(CropAspectConstraint::vertical); },
         {(1920 - 607.5) / 2 / 1920, 0, 607.5 / 1920, 1}},
        {"a canvas ratio of 0 doesn't lock: the drag stays free", square, {},
         [&](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::canvas);
             s.resize(CropResizeHandle::right, 0.1, 0, locked);
         },
         {0.2, 0.2, 0.5, 0.4}, 0.0},
        {"x past the right border puts the right edge on it", hd, {0, 0, 500.0 / 1920, 0.5},
         [](CropDraftSession& s) { s.setPixelX(5000); }, {1420.0 / 1920, 0, 500.0 / 1920, 0.5}},
        {"a negative x gives 0", hd, {0.5, 0, 0.25, 0.5}, [](CropDraftSession& s) { s.setPixelX(-5); },
         {0, 0, 0.25, 0.5}},
        {"y past the bottom puts the bottom edge on it", hd, {0, 0, 0.5, 0.5},
         [](CropDraftSession& s) { s.setPixelY(4000); }, {0, 0.5, 0.5, 0.5}},
        {"a width wider than the room right of x gives the remaining width", hd, {1000.0 / 1920, 0, 0.25, 0.5},
         [](CropDraftSession& s) { s.setPixelWidth(5000); }, {1000.0 / 1920, 0, 920.0 / 1920, 0.5}},
        {"a width below the minimum gives the minimum", hd, {0, 0, 0.5, 0.5},
         [](CropDraftSession& s) { s.setPixelWidth(3); }, {0, 0, 39.0 / 1920, 0.5}},
        {"a typed height keeps the top-left corner", hd, {0.25, 0.25, 0.5, 0.5},
         [](CropDraftSession& s) { s.setPixelHeight(100); }, {0.25, 0.25, 0.5, 100.0 / 1080}},
        {"locked, a too-wide width: the height follows and both stay inside", hd, {1000.0 / 1920, 100.0 / 1080, 0.25, 0.25},
         [](CropDraftSession& s) {
             s.setAspectConstraint(CropAspectConstraint::widescreen);
             s.setPixelX(1000);
             s.setPixelY(100);
             s.setPixelWidth(5000);
         },
         {1000.0 / 1920, 100.0 / 1080, 920.0 / 1920, 517.5 / 1080}},
        {"a move never changes the size and stops at the border", hd, {0.25, 0.25, 0.5, 0.5},
         [](CropDraftSession& s) { s.move(0.9, -0.9, s.cropRegion()); }, {0.5, 0, 0.5, 0.5}},
    };
    for (const DraftCase& c : cases) {
        CropDraftSession session(c.source, c.canvasRatio, c.start, std::nullopt, std::nullopt, CropTarget::recording);
        c.edit(session);
        expectRegionNear(session.cropRegion(), c.expected, c.name);
    }
}

TEST(CropDraftSession, MinimumSidesAndWholePixels)
{
    EXPECT_EQ(minimumCropSide(1920), 39);
    EXPECT_EQ(minimumCropSide(1080), 32);
    EXPECT_EQ(minimumCropSide(20), 20);
    EXPECT_EQ(minimumCropSide(5000), 100);
    // The fields show whole pixels: a region between pixels rounds half away from zero.
    const CropDraftSession session({1920, 1080}, 1, {100.5 / 1920, 0.25, 0.5, 0.5}, std::nullopt, std::nullopt,
                                   CropTarget::recording);
    EXPECT_EQ(session.pixelRect(), (CropPixelRect{101, 270, 960, 540}));
    // A source side below one pixel counts as one: the crop is the whole frame.
    const CropDraftSession tiny({0.2, 0.2}, 1, {0.5, 0.5, 0.1, 0.1}, std::nullopt, std::nullopt, CropTarget::recording);
    EXPECT_EQ(tiny.pixelRect(), (CropPixelRect{0, 0, 1, 1}));
    expectRegionNear(tiny.cropRegion(), CropRegion::fullFrame(), "tiny source");
}

std::optional<CropRegion> committedPieceRegion(const CropCommit& commit)
{
    const auto* piece = std::get_if<CropCommit::SelectedPiece>(&commit.value);
    EXPECT_TRUE(piece) << "a piece commit";
    return piece ? piece->cropRegion : std::nullopt;
}

TEST(CropDraftSession, APieceFollowsTheRecordingUntilItIsEdited)
{
    const Uuid piece = Uuid::random();
    const CropRegion recording{0.1, 0.1, 0.5, 0.5};
    struct Case {
        std::string name;
        std::function<void(CropDraftSession&)> edit;
        bool followsRecording;
    };
    const std::vector<Case> cases{
        {"opened and confirmed", [](auto&) {}, true},
        {"'Any' chosen in the aspect menu", [](CropDraftSession& s) { s.setAspectConstraint(CropAspectConstraint::any); },
         true},
        {"a lock chosen", [](CropDraftSession& s) { s.setAspectConstraint(CropAspectConstraint::standard); }, false},
        {"dragged", [](CropDraftSession& s) { s.move(0.01, 0, s.cropRegion()); }, false},
        {"a number typed", [](CropDraftSession& s) { s.setPixelY(3); }, false},
        {"reset", [](CropDraftSession& s) { s.reset(); }, false},
        {"edited, then back to the recording's crop",
         [](CropDraftSession& s) {
             s.setPixelX(7);
             s.useRecordingCrop();
         },
         true},
    };
    for (const Case& c : cases) {
        CropDraftSession session({1920, 1080}, 16.0 / 9.0, recording, piece, std::nullopt, CropTarget::selectedPiece);
        EXPECT_TRUE(session.isUsingRecordingCrop());
        expectRegionNear(session.cropRegion(), recording, c.name);
        c.edit(session);
        EXPECT_EQ(session.isUsingRecordingCrop(), c.followsRecording) << c.name;
        EXPECT_EQ(committedPieceRegion(session.makeCommit()).has_value(), !c.followsRecording) << c.name;
    }

    CropDraftSession reset({1920, 1080}, 16.0 / 9.0, recording, piece, CropRegion{0.2, 0.2, 0.3, 0.3},
                           CropTarget::selectedPiece);
    reset.reset();
    EXPECT_EQ(reset.makeCommit(), (CropCommit{CropCommit::SelectedPiece{piece, CropRegion::fullFrame()}}));
}

TEST(CropDraftSession, TargetsReloadTheirStoredCrops)
{
    const Uuid piece = Uuid::random();
    const CropRegion recording{0.1, 0.1, 0.5, 0.5}, own{0.3, 0.2, 0.4, 0.4};

    // Asking for the piece with none selected edits the recording, and the picker can't switch.
    CropDraftSession none({1920, 1080}, 1, recording, std::nullopt, std::nullopt, CropTarget::selectedPiece);
    EXPECT_EQ(none.target(), CropTarget::recording);
    none.selectTarget(CropTarget::selectedPiece);
    EXPECT_EQ(none.target(), CropTarget::recording);
    EXPECT_EQ(none.makeCommit(), (CropCommit{CropCommit::Recording{recording}}));

    CropDraftSession session({1920, 1080}, 1, recording, piece, own, CropTarget::selectedPiece);
    EXPECT_FALSE(session.isUsingRecordingCrop());
    session.setAspectConstraint(CropAspectConstraint::square);
    session.selectTarget(CropTarget::recording);
    EXPECT_EQ(session.aspectConstraint(), CropAspectConstraint::any);
    expectRegionNear(session.cropRegion(), recording, "recording target");
    session.move(0.2, 0.2, session.cropRegion());
    EXPECT_EQ(session.makeCommit(), (CropCommit{CropCommit::Recording{session.cropRegion()}}));
    // Back on the piece: its stored crop, not the square made of it nor the recording's move.
    session.selectTarget(CropTarget::selectedPiece);
    expectRegionNear(session.cropRegion(), own, "piece target again");
    EXPECT_EQ(session.aspectConstraint(), CropAspectConstraint::any);
    EXPECT_EQ(session.makeCommit(), (CropCommit{CropCommit::SelectedPiece{piece, own}}));
    // The recording target has no "use recording crop".
    session.selectTarget(CropTarget::recording);
    session.useRecordingCrop();
    EXPECT_FALSE(session.isUsingRecordingCrop());
}

TEST(CropDraftSession, AnySequenceOfEditsKeepsTheCropInsideAndAboveTheMinimum)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1), delta(-1.5, 1.5);
    const std::vector<QSizeF> sources{{1920, 1080}, {1000, 20}, {20, 20}, {3840, 2160}, {33.4, 700.6}, {1, 1}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QSizeF& source : sources) {
        const CropPixelGrid grid(source);
        const double canvasRatios[] = {16.0 / 9.0, 0, -1, nan, 0.3};
        CropDraftSession session(source, canvasRatios[random() % 5], {unit(random), unit(random), unit(random), nan},
                                 Uuid::random(), std::nullopt, CropTarget::selectedPiece);
        for (int step = 0; step < 4000; ++step) {
            const CropRegion start = session.cropRegion();
            switch (random() % 9) {
            case 0: session.move(delta(random), delta(random), start); break;
            case 1:
            case 2:
                session.resize(allCropResizeHandles[random() % 8], delta(random), delta(random), start);
                break;
            case 3: session.setAspectConstraint(allCropAspectConstraints[random() % 7]); break;
            case 4: session.setPixelWidth(std::llround(delta(random) * grid.width * 2)); break;
            case 5: session.setPixelHeight(std::llround(delta(random) * grid.height * 2)); break;
            case 6: session.setPixelX(std::llround(delta(random) * grid.width * 2)); break;
            case 7: session.setPixelY(std::llround(delta(random) * grid.height * 2)); break;
            case 8:
                switch (random() % 3) {
                case 0: session.reset(); break;
                case 1: session.useRecordingCrop(); break;
                default: session.selectTarget(random() % 2 ? CropTarget::recording : CropTarget::selectedPiece);
                }
                break;
            }
            const CropRegion r = session.cropRegion();
            const double slack = 1e-12;
            ASSERT_TRUE(r.x >= 0 && r.y >= 0) << "step " << step;
            ASSERT_LE(r.x + r.width, 1 + slack) << "step " << step;
            ASSERT_LE(r.y + r.height, 1 + slack) << "step " << step;
            ASSERT_GE(r.width, grid.minimumWidthFraction() - slack) << "step " << step;
            ASSERT_GE(r.height, grid.minimumHeightFraction() - slack) << "step " << step;
            const CropPixelRect p = session.pixelRect();
            ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= grid.width && p.y + p.height <= grid.height)
                << "step " << step;
        }
    }
}

TEST(CropGeometry, DragsGrabTheNearestEdgeOrCorner)
{
    const QRectF selection(100, 100, 200, 100);
    const QRectF narrow(100, 100, 20, 100);
    struct Case {
        std::string name;
        QPointF point;
        QRectF selection;
        CropDragInteraction expected;
    };
    const std::vector<Case> cases{
        {"10 outside the left edge, halfway up", {90, 150}, selection, CropResizeHandle::left},
        {"10 inside the top-left corner", {110, 110}, selection, CropResizeHandle::topLeft},
        {"midway across a narrow selection grabs the left side", {110, 150}, narrow, CropResizeHandle::left},
        {"10 right of the right edge and 10 above the top", {310, 90}, selection, CropResizeHandle::topRight},
        {"12 right of the right edge at mid-height", {312, 150}, selection, CropResizeHandle::right},
        {"near the bottom edge just inside", {200, 190}, selection, CropResizeHandle::bottom},
        {"near the bottom-left corner", {95, 205}, selection, CropResizeHandle::bottomLeft},
        {"in the middle", {200, 150}, selection, CropMoveInteraction{}},
        {"far outside the selection", {600, 600}, selection, CropMoveInteraction{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cropHitTest(c.point, c.selection, 14), c.expected) << c.name;
}

TEST(CropGeometry, AspectFitCentresThePicture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double ratio;
        QRectF rect;
        QRectF expected;
    };
    const std::vector<Case> cases{
        {16.0 / 9.0, {0, 0, 1000, 1000}, {0, 218.75, 1000, 562.5}},
        {1, {10, 20, 400, 200}, {110, 20, 200, 200}},
        {0, {0, 0, 1000, 1000}, {0, 0, 1000, 1000}},
        {nan, {5, 5, 10, 10}, {5, 5, 10, 10}},
        {2, {5, 5, 0, 10}, {5, 5, 0, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aspectFitRect(c.ratio, c.rect), c.expected) << c.ratio;
}

TEST(CropGeometry, TheWindowSitsOnTheEditorInsideTheScreen)
{
    struct Case {
        std::string name;
        QRectF area;
        QRectF parent;
        QRectF expectedFrame;
        QSizeF expectedMinimum;
    };
    const std::vector<Case> cases{
        {"a 1200 x 750 editor", {0, 0, 1440, 875}, {120, 62.5, 1200, 750}, {228, 130, 984, 615}, {860, 600}},
        {"an editor filling the area", {0, 0, 1440, 875}, {0, 0, 1440, 875}, {170, 78.75, 1100, 717.5}, {860, 600}},
        {"a small editor near the corner", {0, 0, 1440, 875}, {0, 0, 400, 300}, {0, 0, 860, 600}, {860, 600}},
        {"an area smaller than the window", {0, 0, 600, 500}, {0, 0, 600, 500}, {-40, 10, 640, 480}, {640, 480}},
    };
    for (const Case& c : cases) {
        const CropWindowPlacement placement = cropWindowPlacement(c.area, c.parent);
        EXPECT_EQ(placement.frame, c.expectedFrame) << c.name;
        EXPECT_EQ(placement.minimumSize, c.expectedMinimum) << c.name;
    }
}

} // namespace
} // namespace pal
