#include "LaneFixtures.h"

#include "editor/timeline/model/ClipLane.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using namespace testing;
using fixtures::idNumber;
using fixtures::piece;
using Kind = TimelinePieceMenu::Kind;
using MapperRun = TimelineMapper::Run;

AudioTrack capturedTrack(int n, AudioTrackKind kind, bool detached)
{
    AudioTrack t;
    t.id = idNumber(n);
    t.kind = kind;
    t.isDetached = detached;
    return t;
}

class ClipLaneMenuTest : public ::testing::Test {
protected:
    void open(RecordingProject project, Kind kind = Kind::clipPiece)
    {
        document = std::make_unique<OpenDocument>(std::move(project));
        ClipLaneRow row;
        row.pieceKind = kind;
        row.segments = kind == Kind::clipPiece     ? &RecordingProject::clipSegments
                       : kind == Kind::cameraPiece ? &RecordingProject::cameraSegments
                                                   : &RecordingProject::keySoundSegments;
        row.mapper = [this, member = row.segments](const RecordingProject& p) -> const TimelineMapper& {
            mapper = TimelineMapper(p.*member, p.trimRange.start, p.trimRange.end);
            return mapper;
        };
        ClipLaneHooks hooks;
        hooks.selectedSegmentID = selection.selectedSlot();
        hooks.otherSelectedSegmentID = selection.otherSlot();
        hooks.onClearSelection = selection.record("clear");
        hooks.onSelectPiece = selection.record("select");
        hooks.currentTime = [this] { return playhead; };
        lane = std::make_unique<ClipLaneController>(*document->document, std::move(row), std::move(hooks));
        lane->setFrame({20, 200, 0}, 50);
        auto media = std::make_shared<LaneMedia>();
        media->recordingDuration = 20;
        lane->setMedia(media);
    }
    const MapperRun& run(std::size_t i)
    {
        runs = lane->layout().contentRuns;
        return runs.at(i);
    }
    TimelinePieceMenu::Context context(std::size_t i) { return lane->menuContext(run(i), lane->effectiveSegments()); }
    std::vector<ClipSegment> pieces(Kind kind = Kind::clipPiece) const
    {
        const auto& p = document->project();
        return kind == Kind::clipPiece ? p.clipSegments : kind == Kind::cameraPiece ? p.cameraSegments : p.keySoundSegments;
    }

    std::unique_ptr<OpenDocument> document;
    std::unique_ptr<ClipLaneController> lane;
    SelectionRecorder selection;
    TimelineMapper mapper;
    std::vector<MapperRun> runs;
    double playhead = 0;
};

TEST_F(ClipLaneMenuTest, ContextOffersWhatThePieceAllows)
{
    open(projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 5), piece(3, 12, 20, 12)}));
    auto first = context(0);
    EXPECT_EQ(first.kind, Kind::clipPiece);
    EXPECT_FALSE(first.canRemoveCutBefore); // nothing before the first piece
    EXPECT_TRUE(first.canRemoveCutAfter);
    EXPECT_FALSE(first.canResetTrim); // the recording's start and its neighbour already bound it
    EXPECT_TRUE(first.canDelete);
    auto second = context(1);
    EXPECT_TRUE(second.canRemoveCutBefore);
    EXPECT_FALSE(second.canRemoveCutAfter); // a gap and deleted source lie between
    EXPECT_TRUE(second.canResetTrim);        // it may grow into the gap after it

    open(projectWithPieces({piece(1, 0, 20, 0)}));
    EXPECT_FALSE(context(0).canDelete); // the only piece
}

TEST_F(ClipLaneMenuTest, SplittingAtThePlayheadNeedsRoomOnBothSides)
{
    open(projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 5)}));
    struct Case {
        double playhead;
        bool canSplit;
    };
    for (const Case c : {Case{7, true}, {5, false}, {10, false}, {5.1, false}, {9.86, false}, {9.84, true}}) {
        SCOPED_TRACE(c.playhead);
        playhead = c.playhead;
        EXPECT_EQ(context(1).canSplitAtPlayhead, c.canSplit);
    }
    playhead = 7;
    TimelinePieceMenuContent(context(1), lane->menuActions(run(1))).actions().splitAtPlayhead();
    EXPECT_EQ(pieces().size(), 3u);
    EXPECT_EQ(selection.selected, pieces()[1].id);
    EXPECT_EQ(document->undoSteps(), 1u); // the menu's split commits at once
}

TEST_F(ClipLaneMenuTest, CapturedAudioKindsAreTheAttachedFirstTracksOfEachKind)
{
    RecordingProject p = projectWithPieces({piece(1, 0, 20, 0)});
    p.audioTracks = {capturedTrack(10, AudioTrackKind::microphone, false), capturedTrack(11, AudioTrackKind::system, false),
                     capturedTrack(12, AudioTrackKind::microphone, true), capturedTrack(13, AudioTrackKind::device, true)};
    open(p);
    EXPECT_EQ(context(0).mergedCapturedAudioKinds,
              (std::vector<AudioTrackKind>{AudioTrackKind::system, AudioTrackKind::microphone}));
    p.audioTracks.edit()[0].isDetached = true; // the first microphone track is the one that counts
    open(p);
    EXPECT_EQ(context(0).mergedCapturedAudioKinds, (std::vector<AudioTrackKind>{AudioTrackKind::system}));
    p.cameraSegments = {piece(5, 0, 20, 0)};
    open(p, Kind::cameraPiece);
    EXPECT_TRUE(context(0).mergedCapturedAudioKinds.empty());
}

TEST_F(ClipLaneMenuTest, SettersClampAndRemoveFieldsInsteadOfStoringDefaults)
{
    RecordingProject p = projectWithPieces({piece(1, 0, 20, 0)});
    p.keySoundSegments = {piece(7, 0, 20, 0)};
    open(p, Kind::keySoundPiece);
    auto actions = lane->menuActions(run(0));
    actions.setVolume(1.4);
    EXPECT_EQ(pieces(Kind::keySoundPiece)[0].keySoundVolume, 1.0);
    EXPECT_EQ(lane->menuActions(run(0)).currentVolume, 1.0);
    actions.setVolume(std::nullopt);
    EXPECT_EQ(pieces(Kind::keySoundPiece)[0].keySoundVolume, std::nullopt);
    actions.setMuted(true);
    EXPECT_EQ(pieces(Kind::keySoundPiece)[0].keySoundIsMuted, true);
    EXPECT_TRUE(lane->menuActions(run(0)).isMuted);
    actions.setMuted(false);
    EXPECT_EQ(pieces(Kind::keySoundPiece)[0].keySoundIsMuted, std::nullopt);
    EXPECT_EQ(document->undoSteps(), 4u); // each command is a step at once

    open(projectWithPieces({piece(1, 0, 20, 0)}));
    actions = lane->menuActions(run(0));
    actions.setHidesCursor(true);
    EXPECT_EQ(pieces()[0].hidesCursor, true);
    actions.setHidesCursor(false);
    EXPECT_EQ(pieces()[0].hidesCursor, std::nullopt);
    actions.setCapturedVolume(AudioTrackKind::system, -0.5);
    EXPECT_EQ(pieces()[0].systemAudioVolume, 0.0);
    EXPECT_EQ(lane->menuActions(run(0)).capturedVolume(AudioTrackKind::system), 0.0);
    actions.setCapturedVolume(AudioTrackKind::imported, 0.5); // no such field on a piece
    ClipSegment expected = piece(1, 0, 20, 0);
    expected.systemAudioVolume = 0.0;
    EXPECT_EQ(pieces()[0], expected);
}

TEST_F(ClipLaneMenuTest, CommandsOnTheImplicitPieceStoreItFirst)
{
    open(projectWithPieces({}, {3, 13}));
    ASSERT_FALSE(run(0).segmentID);
    lane->menuActions(run(0)).setHidesCursor(true);
    ASSERT_EQ(pieces().size(), 1u);
    EXPECT_EQ(pieces()[0].sourceStart, 3);
    EXPECT_EQ(pieces()[0].hidesCursor, true);
}

TEST_F(ClipLaneMenuTest, DeletingRipplesOnlyOnTheClipRow)
{
    RecordingProject p = projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 5), piece(3, 10, 20, 10)});
    open(p);
    selection.selected = idNumber(2);
    lane->menuActions(run(1)).rippleDelete();
    ASSERT_EQ(pieces().size(), 2u);
    EXPECT_EQ(pieces()[1].timelineStart, 5); // the span closed
    EXPECT_EQ(selection.selected, std::nullopt);
    EXPECT_EQ(document->undoSteps(), 1u);
    open(p);
    lane->menuActions(run(1)).deletePiece();
    EXPECT_EQ(pieces()[1].timelineStart, 10); // left as a gap

    p.cameraSegments = p.clipSegments;
    for (const bool ripple : {true, false}) {
        open(p, Kind::cameraPiece);
        auto actions = lane->menuActions(run(1));
        ripple ? actions.rippleDelete() : actions.deletePiece();
        ASSERT_EQ(pieces(Kind::cameraPiece).size(), 2u);
        EXPECT_EQ(pieces(Kind::cameraPiece)[1].timelineStart, 10);
    }
}

TEST_F(ClipLaneMenuTest, RemovingACutSelectsTheMergedPieceHere)
{
    open(projectWithPieces({piece(1, 0, 5, 0), piece(2, 5, 10, 5)}));
    selection.other = idNumber(9);
    auto actions = lane->menuActions(run(0));
    actions.removeCutAfter();
    ASSERT_EQ(pieces().size(), 1u);
    EXPECT_EQ(pieces()[0].sourceEnd, 10);
    EXPECT_EQ(selection.selected, idNumber(1));
    EXPECT_EQ(selection.other, std::nullopt);
    EXPECT_EQ(document->undoSteps(), 1u);
    actions.removeCutBefore(); // nothing before: no change, no step
    EXPECT_EQ(document->undoSteps(), 1u);
}

TEST_F(ClipLaneMenuTest, SpeedGoesThroughTheProjectOnTheClipRow)
{
    RecordingProject p = projectWithPieces({piece(1, 0, 10, 0), piece(2, 10, 20, 10)});
    MediaOverlay later;
    later.id = idNumber(30);
    later.startTime = 12;
    later.duration = 2;
    p.mediaOverlays = {later};
    open(p);
    lane->menuActions(run(0)).setSpeed(2);
    EXPECT_EQ(pieces()[0].speed, 2);
    EXPECT_EQ(pieces()[1].timelineStart, 5);
    EXPECT_EQ(document->project().mediaOverlays[0].startTime, 7); // moved with the pieces
    EXPECT_EQ(document->undoSteps(), 1u);

    p.keySoundSegments = p.clipSegments;
    open(p, Kind::keySoundPiece);
    lane->menuActions(run(0)).setSpeed(9);
    EXPECT_EQ(pieces(Kind::keySoundPiece)[0].speed, 4);
    EXPECT_EQ(document->project().mediaOverlays[0].startTime, 12); // other rows change only their list
}

TEST_F(ClipLaneMenuTest, ResetTrimRegainsTheSourceTheNeighboursAllow)
{
    open(projectWithPieces({piece(1, 2, 6, 0), piece(2, 12, 16, 10)}));
    EXPECT_TRUE(context(0).canResetTrim);
    lane->menuActions(run(0)).resetTrim();
    EXPECT_EQ(pieces()[0].sourceStart, 2); // it starts the timeline: no room before it
    EXPECT_EQ(pieces()[0].sourceEnd, 12);  // it grows up to the next piece
    EXPECT_FALSE(context(0).canResetTrim);
}

} // namespace
} // namespace pal::timeline
