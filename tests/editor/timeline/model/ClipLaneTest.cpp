#include "LaneFixtures.h"

#include "editor/timeline/model/ClipLane.h"
#include "project/PieceFixtures.h"
#include "project/SliceEdits.h"

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using namespace testing;
using fixtures::idNumber;
using fixtures::piece;
using Kind = TimelinePieceMenu::Kind;

// Ten points a second over 20 s.
const TimelineGeometry tenPointsPerSecond{20, 200, 0};

ClipSegment linked(ClipSegment p)
{
    p.linksStartToPrevious = true;
    return p;
}

class ClipLaneTest : public ::testing::Test {
protected:
    void open(RecordingProject project) { document = std::make_unique<OpenDocument>(std::move(project)); }

    ClipLaneHooks hooks(bool closesGaps)
    {
        ClipLaneHooks h;
        h.selectedSegmentID = selection.selectedSlot();
        h.otherSelectedSegmentID = selection.otherSlot();
        h.onSelectPiece = selection.record("select");
        h.onClearSelection = selection.record("clear");
        h.currentTime = [this] { return playhead; };
        if (closesGaps) {
            h.onCloseGap = [this](double t) {
                selection.calls.push_back("close gap " + std::to_string(t));
                if (auto closed = sliceedit::closingGap(document->project(), t))
                    document->document->setProject(*closed);
            };
        }
        return h;
    }

    // The Clip row as the timeline configures it.
    std::unique_ptr<ClipLaneController> clipRow()
    {
        ClipLaneRow row;
        row.pieceKind = Kind::clipPiece;
        row.segments = &RecordingProject::clipSegments;
        row.mapper = [this](const RecordingProject& p) -> const TimelineMapper& { return document->screenMapper(p); };
        row.showsWaveform = true;
        return made(std::move(row), hooks(true));
    }

    // A row over the camera's own pieces, or the key presses' (which cannot move).
    std::unique_ptr<ClipLaneController> secondaryRow(Kind kind)
    {
        ClipLaneRow row;
        row.pieceKind = kind;
        row.segments = kind == Kind::cameraPiece ? &RecordingProject::cameraSegments : &RecordingProject::keySoundSegments;
        row.mapper = [this, member = row.segments](const RecordingProject& p) -> const TimelineMapper& {
            secondary = TimelineMapper(p.*member, p.trimRange.start, p.trimRange.end);
            return secondary;
        };
        row.screenGapMapper = [this](const RecordingProject& p) -> const TimelineMapper& {
            return document->screenMapper(p);
        };
        row.canMove = kind == Kind::cameraPiece;
        return made(std::move(row), hooks(false));
    }

    std::unique_ptr<ClipLaneController> made(ClipLaneRow row, ClipLaneHooks h)
    {
        auto lane = std::make_unique<ClipLaneController>(*document->document, std::move(row), std::move(h));
        lane->setFrame(tenPointsPerSecond, 50);
        auto media = std::make_shared<LaneMedia>();
        media->recordingDuration = 20;
        lane->setMedia(media);
        return lane;
    }

    std::unique_ptr<OpenDocument> document;
    SelectionRecorder selection;
    TimelineMapper secondary;
    double playhead = 0;
};

TEST_F(ClipLaneTest, ClickingTheImplicitPieceStoresItAndSelectsIt)
{
    open(projectWithPieces({}, {2, 14}));
    auto lane = clipRow();
    selection.other = idNumber(9); // a Camera piece was selected
    const auto before = lane->layout();
    ASSERT_EQ(before.blocks.size(), 1u);
    EXPECT_FALSE(before.blocks[0].sourceRun.segmentID);

    auto press = lane->pressBlock(0, {50, 25});
    press->finish();
    const auto& stored = document->project().clipSegments;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].sourceStart, 2);
    EXPECT_EQ(stored[0].sourceEnd, 14);
    EXPECT_EQ(stored[0].timelineStart, 0);
    EXPECT_EQ(stored[0].speed, 1);
    EXPECT_EQ(selection.selected, stored[0].id);
    EXPECT_EQ(selection.other, std::nullopt);
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"clear", "select"}));
    EXPECT_EQ(document->undoSteps(), 1u); // the click ended a drag: one step at once
    EXPECT_TRUE(lane->layout().blocks[0].isSelected);
}

TEST_F(ClipLaneTest, HandlesOnCutsDependOnTouchingAndLinking)
{
    struct Case {
        const char* name;
        ClipSegment later;
        std::vector<ClipLaneHandle> handles;
    };
    const ClipLaneHandle leading{0, 0, 22, ClipHandleRole::trimStart, 0, HandleDoubleClick::none, true};
    const Case cases[] = {
        {"0.0005 s apart and linked: one roll handle",
         linked(piece(2, 5, 10, 5.0005)),
         {leading, {50, 5, 22, ClipHandleRole::rollCut, 0, HandleDoubleClick::unlink, false},
          {100.005, 10.0005, 22, ClipHandleRole::trimEnd, 1, HandleDoubleClick::none, false}}},
        {"0.0005 s apart, not linked: two handles that link on a double click",
         piece(2, 5, 10, 5.0005),
         {leading, {45, 5, 10, ClipHandleRole::trimEnd, 0, HandleDoubleClick::link, false},
          {55.005, 5.0005, 10, ClipHandleRole::trimStart, 1, HandleDoubleClick::link, false},
          {100.005, 10.0005, 22, ClipHandleRole::trimEnd, 1, HandleDoubleClick::none, false}}},
        {"0.002 s apart: plain trim handles",
         linked(piece(2, 5, 10, 5.002)),
         {leading, {45, 5, 10, ClipHandleRole::trimEnd, 0, HandleDoubleClick::none, false},
          {55.02, 5.002, 10, ClipHandleRole::trimStart, 1, HandleDoubleClick::none, false},
          {100.02, 10.002, 22, ClipHandleRole::trimEnd, 1, HandleDoubleClick::none, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(projectWithPieces({piece(1, 0, 5, 0), c.later}));
        const auto handles = clipRow()->layout().handles;
        ASSERT_EQ(handles.size(), c.handles.size());
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // Positions are computed through the time mapping: equal to the last bits or so.
            EXPECT_DOUBLE_EQ(handles[i].x, c.handles[i].x) << i;
            EXPECT_DOUBLE_EQ(handles[i].initialValue, c.handles[i].initialValue) << i;
            auto placed = handles[i];
            placed.x = c.handles[i].x;
            placed.initialValue = c.handles[i].initialValue;
            EXPECT_EQ(placed, c.handles[i]) << i;
        }
    }
}

TEST_F(ClipLaneTest, PiecesStoredOutOfTimelineOrderAreStillFoundBehindTheirRuns)
{
    ClipSegment hidden = piece(3, 10, 20, 10);
    hidden.hidesCursor = true;
    open(projectWithPieces({linked(piece(2, 5, 10, 5)), hidden, piece(1, 0, 5, 0)}));
    const auto layout = clipRow()->layout();
    ASSERT_EQ(layout.blocks.size(), 3u);
    EXPECT_EQ((std::vector<bool>{layout.blocks[0].hidesCursor, layout.blocks[1].hidesCursor, layout.blocks[2].hidesCursor}),
              (std::vector<bool>{false, false, true}));
    ASSERT_EQ(layout.handles.size(), 5u); // leading, roll, two trims at the unlinked cut, trailing
    EXPECT_EQ(layout.handles[1].role, ClipHandleRole::rollCut);
    EXPECT_EQ(layout.handles[2].doubleClick, HandleDoubleClick::link);
}

TEST_F(ClipLaneTest, DoubleClickingACutLinksOrUnlinksItAsOneStep)
{
    open(projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 5)}));
    auto lane = clipRow();
    lane->doubleClickHandle(2);
    EXPECT_EQ(document->project().clipSegments[1].linksStartToPrevious, true);
    EXPECT_EQ(document->undoSteps(), 1u);
    ASSERT_EQ(lane->layout().handles.size(), 3u);
    lane->doubleClickHandle(1);
    EXPECT_EQ(document->project().clipSegments[1].linksStartToPrevious, std::nullopt); // absent, not false
    EXPECT_EQ(document->undoSteps(), 2u);
    lane->doubleClickHandle(0); // the leading handle has no double click
    EXPECT_EQ(document->undoSteps(), 2u);
}

TEST_F(ClipLaneTest, ReleasingTheLeadingHandleClosesTheGapOnTheClipRowOnly)
{
    open(projectWithPieces({piece(1, 0, 20, 0)}));
    auto lane = clipRow();
    auto drag = lane->pressHandle(0, {0, 25});
    drag->moveTo({20, 25});
    EXPECT_EQ(document->project().clipSegments[0].timelineStart, 2); // the gap is open while dragging
    EXPECT_EQ(document->project().clipSegments[0].sourceStart, 2);
    drag->finish();
    EXPECT_EQ(document->project().clipSegments[0].timelineStart, 0);
    EXPECT_EQ(document->project().clipSegments[0].sourceStart, 2);
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"close gap 0.000000"}));
    EXPECT_EQ(document->undoSteps(), 1u);

    RecordingProject withCamera = projectWithPieces({piece(1, 0, 20, 0)});
    withCamera.cameraSegments = {piece(5, 0, 20, 0)};
    open(withCamera);
    auto camera = secondaryRow(Kind::cameraPiece);
    auto cameraDrag = camera->pressHandle(0, {0, 25});
    cameraDrag->moveTo({20, 25});
    cameraDrag->finish();
    EXPECT_EQ(document->project().cameraSegments[0].timelineStart, 2);
    EXPECT_EQ(document->undoSteps(), 1u);
}

TEST_F(ClipLaneTest, HandleDragsTrimAndRollWithinWhatThePiecesAllow)
{
    open(projectWithPieces({piece(1, 0, 5, 0), linked(piece(2, 5, 10, 5)), piece(3, 12, 16, 12)}));
    auto lane = clipRow();
    // Roll the linked cut at x 50 to 7 s: the first piece grows, the second starts later in its source.
    auto roll = lane->pressHandle(1, {50, 25});
    roll->moveTo({70, 25});
    roll->finish();
    auto pieces = document->project().clipSegments.items();
    EXPECT_EQ(pieces[0].sourceEnd, 7);
    EXPECT_EQ(pieces[1].sourceStart, 7);
    EXPECT_EQ(pieces[1].timelineStart, 7);
    // The trailing handle stops where the recording ends.
    const auto handles = lane->layout().handles;
    auto trailing = lane->pressHandle(handles.size() - 1, {handles.back().x, 25});
    trailing->moveTo({500, 25});
    trailing->finish();
    EXPECT_EQ(document->project().clipSegments.back().sourceEnd, 20);
    EXPECT_EQ(document->undoSteps(), 2u);
    // A press that never moves 2 points is no drag and no step.
    auto still = lane->pressHandle(0, {0, 25});
    still->moveTo({1, 25});
    still->finish();
    EXPECT_EQ(document->undoSteps(), 2u);
}

TEST_F(ClipLaneTest, MovingABlockIsOneStepAndLeavesTheOtherPiecesWhereTheyAre)
{
    open(projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 10)}));
    auto lane = clipRow();
    lane->setSmartGuides({std::make_shared<std::vector<TimelineSmartGuideTarget>>(
                              std::vector<TimelineSmartGuideTarget>{{SnapOwner::playhead(), 7.5}}),
                          tenPointsPerSecond});
    auto drag = lane->pressBlock(1, {125, 25});
    auto feedback = drag->moveTo({95, 25}); // to 7 s: snaps to the playhead at 7.5
    EXPECT_EQ(feedback.guide, GuideUpdate::show(7.5));
    EXPECT_EQ(document->project().clipSegments[1].timelineStart, 7.5);
    drag->moveTo({35, 25}); // onto the first piece: the nearest free place is right after it
    EXPECT_EQ(document->project().clipSegments[1].timelineStart, 5);
    EXPECT_EQ(document->undoSteps(), 0u);
    feedback = drag->finish();
    EXPECT_EQ(feedback.guide, GuideUpdate::hide());
    EXPECT_EQ(feedback.cursor, LaneCursor::openHand);
    EXPECT_EQ(document->project().clipSegments[0], piece(1, 0, 5, 0));
    EXPECT_EQ(document->undoSteps(), 1u);
    EXPECT_EQ(selection.selected, idNumber(2));
}

TEST_F(ClipLaneTest, TheCutToolSplitsAndLeavesTheStepToTheCheckpointTimer)
{
    open(projectWithPieces({piece(1, 0, 20, 0)}));
    auto lane = clipRow();
    lane->setCutToolActive(true);
    EXPECT_EQ(lane->hitTest({80, 25}, lane->layout()).kind, LaneHit::Kind::cutTool);
    EXPECT_EQ(lane->hoverCursor(80.0, lane->layout()), std::nullopt); // the cut overlay owns the pointer
    selection.other = idNumber(9);
    lane->cutToolClick(80);
    const auto& pieces = document->project().clipSegments;
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].sourceEnd, 8);
    EXPECT_EQ(selection.selected, pieces[0].id);
    EXPECT_EQ(selection.other, std::nullopt);
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"clear"})); // not "select"
    EXPECT_EQ(document->undoSteps(), 0u);
    document->advance(399ms);
    EXPECT_EQ(document->undoSteps(), 0u);
    document->advance(1ms);
    EXPECT_EQ(document->undoSteps(), 1u);
    // Too close to an edge: nothing changes.
    lane->cutToolClick(1);
    EXPECT_EQ(document->project().clipSegments.size(), 2u);
}

TEST_F(ClipLaneTest, GapAffordancesNeedRoomAndALabelNeedsMore)
{
    open(projectWithPieces({piece(1, 0, 2, 0), piece(2, 2, 4, 3.5), piece(3, 4, 6, 8.5), piece(4, 6, 8, 20)},
                           {0, 30}));
    auto lane = clipRow();
    lane->setFrame({30, 300, 0}, 50);
    const auto gaps = lane->layout().gaps;
    // 15 points: nothing; 30 points: an affordance without a label; 95 points: with the label.
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_DOUBLE_EQ(gaps[0].x, 60);
    EXPECT_DOUBLE_EQ(gaps[0].width, 20);
    EXPECT_FALSE(gaps[0].showsLabel);
    EXPECT_DOUBLE_EQ(gaps[1].x, 110);
    EXPECT_EQ(gaps[1].timelineStart, 10.5);
    EXPECT_DOUBLE_EQ(gaps[1].width, 85);
    EXPECT_TRUE(gaps[1].showsLabel);
    const auto menu = lane->gapMenu(1);
    ASSERT_EQ(menu.size(), 1u); // no reset of all cuts offered
    EXPECT_EQ(menu[0].title, "Close Gap");
    menu[0].choose();
    EXPECT_EQ(document->project().clipSegments[3].timelineStart, 10.5);
    EXPECT_TRUE(secondaryRow(Kind::cameraPiece)->layout().gaps.empty()); // rows without gap closing
}

TEST_F(ClipLaneTest, CameraBlocksShowOnlyWhereTheClipRowShowsTheRecording)
{
    RecordingProject p = projectWithPieces({piece(1, 0, 5, 0), piece(2, 9, 20, 5)});
    p.cameraSegments = {piece(5, 0, 10, 0), piece(6, 10, 20, 10)};
    open(p);
    const auto blocks = secondaryRow(Kind::cameraPiece)->layout().blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].run.sourceEnd, 5);
    EXPECT_EQ(blocks[1].run.sourceStart, 9);
    EXPECT_EQ(blocks[1].run.timelineStart, 9);
    EXPECT_EQ(blocks[2].run.sourceStart, 10);
    // A drag moves the whole piece; the seam closes the last fragment of every piece but the last.
    EXPECT_EQ(blocks[1].moveOrigin, 0);
    EXPECT_EQ(blocks[1].moveDuration, 10);
    EXPECT_EQ((std::vector<bool>{blocks[0].showsTrailingSeam, blocks[1].showsTrailingSeam, blocks[2].showsTrailingSeam}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(secondaryRow(Kind::cameraPiece)->smartGuideOwnerID(*blocks[2].sourceRun.segmentID).text(),
              "camera:" + idNumber(6).toString());
}

TEST_F(ClipLaneTest, PointerAndHitsFollowHandlesThenBlocks)
{
    open(projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 5)}));
    auto lane = clipRow();
    const auto layout = lane->layout();
    struct Case {
        std::optional<double> x;
        LaneCursor cursor;
    };
    for (const Case c : {Case{3.0, LaneCursor::resizeLeftRight}, {49.0, LaneCursor::resizeLeftRight},
                         {20.0, LaneCursor::openHand}, {150.0, LaneCursor::arrow}, {std::nullopt, LaneCursor::arrow}}) {
        SCOPED_TRACE(c.x.value_or(-1));
        EXPECT_EQ(lane->hoverCursor(c.x, layout), c.cursor);
    }
    EXPECT_EQ(lane->hitTest({47, 25}, layout), (LaneHit{LaneHit::Kind::handle, 1}));
    EXPECT_EQ(lane->hitTest({30, 25}, layout), (LaneHit{LaneHit::Kind::block, 0}));
    EXPECT_EQ(lane->hitTest({150, 25}, layout), (LaneHit{LaneHit::Kind::background, 0}));
    EXPECT_EQ(lane->hitTest({30, 60}, layout).kind, LaneHit::Kind::nothing);
    lane->clickEmpty();
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"clear"}));
}

TEST_F(ClipLaneTest, KeySoundBlocksNeverMoveButTheirHandlesTrim)
{
    RecordingProject p = projectWithPieces({piece(1, 0, 20, 0)});
    p.keySoundSegments = {piece(7, 0, 10, 0), piece(8, 10, 20, 10)};
    open(p);
    auto lane = secondaryRow(Kind::keySoundPiece);
    EXPECT_EQ(lane->hoverCursor(30.0, lane->layout()), LaneCursor::arrow);
    auto press = lane->pressBlock(1, {150, 25});
    const auto feedback = press->moveTo({100, 25});
    EXPECT_EQ(feedback.cursor, std::nullopt);
    press->finish();
    EXPECT_EQ(document->project().keySoundSegments[1].timelineStart, 10);
    EXPECT_EQ(selection.selected, idNumber(8));
    auto trim = lane->pressHandle(0, {0, 25});
    trim->moveTo({30, 25});
    trim->finish();
    EXPECT_EQ(document->project().keySoundSegments[0].timelineStart, 3);
}

TEST_F(ClipLaneTest, WaveformLevelFollowsTheAttachedTrackAndThePiecesVolume)
{
    AudioTrack system;
    system.id = idNumber(20);
    system.kind = AudioTrackKind::system;
    system.isDetached = false;
    AudioTrack microphone = system;
    microphone.id = idNumber(21);
    microphone.kind = AudioTrackKind::microphone;
    microphone.clips = {AudioClip{idNumber(22), 0, 10, 0, false, 0.5, false, 0, 0, std::nullopt}};
    ClipSegment p1 = piece(1, 0, 20, 0);
    p1.microphoneVolume = 0.5;
    RecordingProject p = projectWithPieces({p1});
    p.audioTracks = {system, microphone};
    open(p);
    auto lane = clipRow();
    auto level = lane->levelScale();
    EXPECT_EQ(level(2), 0.25); // the microphone wins over system audio listed before it
    EXPECT_EQ(level(15), 0);   // no clip of the track there

    microphone.isDetached = true; // a detached microphone no longer follows the pieces
    p.audioTracks = {system, microphone};
    open(p);
    EXPECT_EQ(clipRow()->levelScale()(15), 1); // system audio's implicit clip over the recording

    p.audioTracks = {};
    open(p);
    EXPECT_EQ(clipRow()->levelScale()(5), 1);
    EXPECT_EQ(secondaryRow(Kind::cameraPiece)->levelScale()(5), 1);

    ClipSegment muted = piece(7, 0, 10, 0);
    muted.keySoundIsMuted = true;
    p.keySoundSegments = {muted, piece(8, 10, 20, 10)};
    p.keyboardOverlaySettings.keySoundVolume = 0.6;
    open(p);
    auto keys = secondaryRow(Kind::keySoundPiece)->levelScale();
    EXPECT_EQ(keys(5), 0);
    EXPECT_EQ(keys(15), 0.6);
}

} // namespace
} // namespace pal::timeline
