#include "LaneFixtures.h"

#include "editor/timeline/model/AudioLane.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline::audio_lane_test {
namespace {

using namespace testing;
using fixtures::idNumber;
using fixtures::piece;

const Uuid trackID = idNumber(40);

AudioTrack importedTrack(AudioTimeBase timeBase, std::vector<AudioClip> clips)
{
    AudioTrack t;
    t.id = trackID;
    t.name = "Music";
    t.kind = AudioTrackKind::imported;
    t.timeBase = timeBase;
    t.mediaPath = "media/music.m4a";
    t.clips = std::move(clips);
    return t;
}

class AudioLaneTest : public ::testing::Test {
protected:
    // A project whose Clip track holds `pieces` and whose one detached track is `track`; the track's
    // file lasts `fileSeconds`.
    void open(std::vector<ClipSegment> pieces, AudioTrack track, double fileSeconds = 20)
    {
        RecordingProject p = projectWithPieces(std::move(pieces));
        p.audioTracks = {std::move(track)};
        document = std::make_unique<OpenDocument>(std::move(p));
        AudioLaneHooks hooks;
        hooks.selectedTrackID = selection.otherSlot(); // "other" holds the track, "selected" the clip
        hooks.selectedClipID = selection.selectedSlot();
        hooks.onSelect = selection.record("select");
        hooks.onClearSelection = selection.record("clear");
        hooks.onDragEnd = [this] {
            selection.calls.push_back("end");
            document->document->commitCheckpoint();
        };
        hooks.syncAudioTrackPlayers = [this] { ++syncs; };
        hooks.currentTime = [this] { return playhead; };
        hooks.screenMapper = [this]() -> const TimelineMapper& { return document->screenMapper(document->project()); };
        lane = std::make_unique<AudioLaneController>(documentAudioTrackBinding(*document->document, trackID),
                                                     std::move(hooks));
        lane->setFrame({20, 200, 0}, 45);
        media = std::make_shared<LaneMedia>();
        media->recordingDuration = 20;
        media->audioAssetDurations[trackID] = fileSeconds;
        lane->setMedia(media);
    }
    const AudioTrack& stored() const { return document->project().audioTracks[0]; }

    std::unique_ptr<OpenDocument> document;
    std::unique_ptr<AudioLaneController> lane;
    std::shared_ptr<LaneMedia> media;
    SelectionRecorder selection;
    int syncs = 0;
    double playhead = 0;
};

TEST_F(AudioLaneTest, TouchingClipsGetFourHandlesUntilLinked)
{
    open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::outputLocked, {audioClip(1, 0, 4), audioClip(2, 4, 9, 4)}));
    auto layout = lane->layout();
    ASSERT_EQ(layout.blocks.size(), 2u);
    ASSERT_EQ(layout.handles.size(), 4u);
    EXPECT_EQ(layout.handles[0], (AudioLaneHandle{5, 0, 10, AudioHandleRole::trimStart, 0, HandleDoubleClick::none}));
    EXPECT_EQ(layout.handles[1], (AudioLaneHandle{35, 4, 10, AudioHandleRole::trimEnd, 0, HandleDoubleClick::link}));
    EXPECT_EQ(layout.handles[2], (AudioLaneHandle{45, 4, 10, AudioHandleRole::trimStart, 1, HandleDoubleClick::link}));
    EXPECT_EQ(layout.handles[3], (AudioLaneHandle{85, 9, 10, AudioHandleRole::trimEnd, 1, HandleDoubleClick::none}));

    lane->doubleClickHandle(1);
    EXPECT_EQ(stored().clips[1].linksStartToPrevious, true);
    EXPECT_EQ(document->undoSteps(), 1u);
    layout = lane->layout();
    ASSERT_EQ(layout.handles.size(), 3u);
    EXPECT_EQ(layout.handles[1], (AudioLaneHandle{40, 4, 22, AudioHandleRole::moveCut, 1, HandleDoubleClick::unlink}));

    // Dragging the shared cut moves both clips' edge; the later clip's file position follows.
    auto cut = lane->pressHandle(1, {40, 20});
    cut->moveTo({60, 20});
    cut->finish();
    EXPECT_EQ(stored().clips[0].timelineEnd, 6);
    EXPECT_EQ(stored().clips[1].timelineStart, 6);
    EXPECT_EQ(stored().clips[1].sourceStart, 6);
    EXPECT_EQ(document->undoSteps(), 2u);

    lane->doubleClickHandle(1);
    EXPECT_EQ(stored().clips[1].linksStartToPrevious, std::nullopt); // removed, not false
}

TEST_F(AudioLaneTest, SourceLockedClipsFollowTheClipPieces)
{
    // The Clip track keeps source 0...5 at speed 1, then 6...10 at speed 2.
    const auto pieces = std::vector{piece(1, 0, 5, 0), piece(2, 6, 10, 5, 2)};
    open(pieces, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 2, 8, 1)}));
    const auto blocks = lane->layout().blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].piece.rangeLower, 2);
    EXPECT_EQ(blocks[0].piece.rangeUpper, 5);
    EXPECT_EQ(blocks[1].piece.rangeLower, 5);
    EXPECT_EQ(blocks[1].piece.rangeUpper, 6); // played twice as fast
    EXPECT_EQ(blocks[0].piece.waveformClip.timelineStart, 2);
    EXPECT_EQ(blocks[0].piece.waveformClip.timelineEnd, 5);
    EXPECT_EQ(blocks[1].piece.waveformClip.timelineStart, 6);
    EXPECT_EQ(blocks[1].piece.waveformClip.timelineEnd, 8);
    EXPECT_EQ(blocks[1].piece.waveformClip.sourceStart, 5); // 1 + (6 - 2)
    EXPECT_EQ(blocks[0].piece.id, (AudioDisplayPiece::ID{idNumber(1), 0}));
    EXPECT_EQ(blocks[1].piece.id, (AudioDisplayPiece::ID{idNumber(1), 1}));

    // With a gap between the pieces the run index counts it.
    open({piece(1, 0, 5, 0), piece(2, 6, 10, 7, 2)}, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 2, 8)}));
    EXPECT_EQ(lane->layout().blocks[1].piece.id.runIndex, 2u);

    // Pieces that show a stretch of the recording twice: the clip shows in both.
    open({piece(1, 0, 6, 0), piece(2, 4, 10, 6)}, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 3, 8)}));
    const auto twice = lane->layout().blocks;
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ((std::pair{twice[0].piece.rangeLower, twice[0].piece.rangeUpper}), (std::pair{3.0, 6.0}));
    EXPECT_EQ((std::pair{twice[1].piece.rangeLower, twice[1].piece.rangeUpper}), (std::pair{6.0, 10.0}));

    // Selecting one block of the clip marks all of its blocks.
    open(pieces, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 2, 8, 1)}));
    lane->selectClip(idNumber(1));
    for (const auto& block : lane->layout().blocks)
        EXPECT_TRUE(block.isSelected);
    EXPECT_EQ(selection.other, trackID);
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"clear", "select"}));
}

TEST_F(AudioLaneTest, AClipInACutAwayStretchHasNoBlockButKeepsItsHandles)
{
    open({piece(1, 0, 5, 0), piece(2, 9, 20, 5)}, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 6, 8)}));
    const auto layout = lane->layout();
    EXPECT_TRUE(layout.blocks.empty());
    ASSERT_EQ(layout.handles.size(), 2u);
    EXPECT_EQ(layout.handles[0].initialValue, 5); // both edges at the nearest visible time
    EXPECT_EQ(layout.handles[1].initialValue, 5);
}

TEST_F(AudioLaneTest, PiecesOutOfSourceOrderStillGiveOrderedRanges)
{
    // The later half of the recording plays first: the clip's end maps before its start.
    open({piece(1, 10, 20, 0), piece(2, 0, 10, 10)}, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 8, 12)}));
    const auto range = lane->displayRange(stored().clips[0]);
    EXPECT_EQ(range, (std::pair<double, double>{2, 18}));
    const auto layout = lane->layout();
    for (const auto& block : layout.blocks) {
        EXPECT_LE(block.piece.rangeLower, block.piece.rangeUpper);
        EXPECT_GE(block.placement.width, 2);
    }
    EXPECT_LE(layout.handles.front().initialValue, layout.handles.back().initialValue);
}

TEST_F(AudioLaneTest, TrimsStopAtTheFileAndTheNeighbours)
{
    struct Case {
        const char* name;
        std::vector<AudioClip> clips;
        bool loops;
        double end;
    };
    const Case cases[] = {
        {"the file ends at 1 + 10 - 3", {audioClip(1, 1, 4, 3)}, false, 8},
        {"the next clip comes first", {audioClip(1, 1, 4, 3), audioClip(2, 6, 7, 0)}, false, 6},
        {"a looping clip stops only at the next clip", {audioClip(1, 1, 4, 3), audioClip(2, 15, 16, 0)}, true, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clips = c.clips;
        clips[0].loops = c.loops;
        open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::outputLocked, clips), 10);
        auto drag = lane->pressHandle(1, {35, 20});
        drag->moveTo({195, 20});
        drag->finish();
        EXPECT_EQ(stored().clips[0].timelineEnd, c.end);
    }
    // Neither trim leaves less than 0.15 s.
    open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::outputLocked, {audioClip(1, 2, 6, 0)}));
    lane->trimStart(0, 19);
    EXPECT_EQ(stored().clips[0].timelineStart, 6 - 0.15);
    lane->trimEnd(0, 0);
    EXPECT_EQ(stored().clips[0].timelineEnd, stored().clips[0].timelineStart + 0.15);
    EXPECT_GE(syncs, 2);
}

TEST_F(AudioLaneTest, ABlockDraggedBetweenNeighboursStopsAtThem)
{
    const auto clips = std::vector{audioClip(1, 1, 4), audioClip(2, 5, 7), audioClip(3, 9, 12)};
    for (const auto& [toX, start] : {std::pair{-500.0, 4.0}, {500.0, 7.0}}) {
        open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::outputLocked, clips));
        // A target past the neighbour does not pull the block over it.
        lane->setSmartGuides({std::make_shared<std::vector<TimelineSmartGuideTarget>>(
                                  std::vector<TimelineSmartGuideTarget>{{SnapOwner::playhead(), 9.4}, {SnapOwner::playhead(), 3.6}}),
                              {20, 200, 0}});
        auto drag = lane->pressBlock(1, {60, 20});
        drag->moveTo({toX, 20});
        const auto end = drag->finish();
        EXPECT_EQ(stored().clips[1].timelineStart, start);
        EXPECT_EQ(stored().clips[1].timelineEnd, start + 2);
        EXPECT_EQ(end.cursor, LaneCursor::openHand);
        EXPECT_EQ(document->undoSteps(), 1u);
        EXPECT_EQ(selection.selected, idNumber(2));
    }
}

TEST_F(AudioLaneTest, TheFirstDragOfATracksDefaultClipIsKept)
{
    open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::outputLocked, {}), 6);
    ASSERT_EQ(lane->layout().blocks.size(), 1u);
    auto drag = lane->pressBlock(0, {30, 20});
    drag->moveTo({80, 20});
    drag->finish();
    ASSERT_EQ(stored().clips.size(), 1u);
    EXPECT_EQ(stored().clips[0].timelineStart, 5);
    EXPECT_EQ(stored().clips[0].timelineEnd, 11);
    EXPECT_EQ(selection.selected, stored().clips[0].id);
    EXPECT_EQ(document->undoSteps(), 1u);
}

TEST_F(AudioLaneTest, SourceLockedBlocksSelectButNeverMove)
{
    open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::sourceLocked, {}), 20);
    const Uuid shown = lane->layout().blocks[0].piece.clip.id;
    auto press = lane->pressBlock(0, {30, 20});
    press->moveTo({90, 20});
    const auto end = press->finish();
    ASSERT_EQ(stored().clips.size(), 1u);
    EXPECT_EQ(stored().clips[0].timelineStart, 0);
    EXPECT_NE(stored().clips[0].id, shown); // the first click stores the default clip under an id of its own
    EXPECT_EQ(selection.selected, stored().clips[0].id);
    EXPECT_EQ(end.cursor, std::nullopt);
    EXPECT_EQ(selection.calls.back(), "end");
}

TEST_F(AudioLaneTest, CutToolSplitsWithoutEndingAnEditAndNotInScreenGaps)
{
    open({piece(1, 0, 5, 0), piece(2, 9, 20, 7)}, importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 0, 20)}));
    lane->setCutToolActive(true);
    EXPECT_EQ(lane->hoverCursor(30.0, lane->layout()), std::nullopt);
    lane->cutToolClick(60); // 6 s: inside the Clip track's gap
    EXPECT_EQ(stored().clips.size(), 1u);
    lane->cutToolClick(80); // 8 s shows source 10
    ASSERT_EQ(stored().clips.size(), 2u);
    EXPECT_EQ(stored().clips[0].timelineEnd, 10);
    EXPECT_EQ(selection.selected, stored().clips[0].id);
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"clear", "select"}));
    EXPECT_EQ(document->undoSteps(), 0u);
    document->advance(400ms);
    EXPECT_EQ(document->undoSteps(), 1u);
}

TEST_F(AudioLaneTest, PointerErrorsAndBadges)
{
    open({piece(1, 0, 20, 0)}, importedTrack(AudioTimeBase::outputLocked, {audioClip(1, 2, 10)}));
    const auto layout = lane->layout();
    struct Case {
        double x;
        LaneCursor cursor;
    };
    for (const Case c : {Case{21, LaneCursor::resizeLeftRight}, {29, LaneCursor::resizeLeftRight},
                         {50, LaneCursor::openHand}, {150, LaneCursor::arrow}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(lane->hoverCursor(c.x, layout), c.cursor);
    }
    EXPECT_EQ(layout.error, std::nullopt);
    media->audioTrackErrors[trackID] = "Audio file is missing";
    EXPECT_EQ(lane->layout().error, "Audio file is missing");

    AudioTrack muted = importedTrack(AudioTimeBase::sourceLocked, {audioClip(1, 2, 10)});
    muted.isMuted = true;
    open({piece(1, 0, 20, 0)}, muted);
    const auto sourceLocked = lane->layout();
    EXPECT_EQ(lane->hoverCursor(50.0, sourceLocked), LaneCursor::arrow);
    EXPECT_TRUE(sourceLocked.blocks[0].badges.muted);
}

TEST(AudioBlockTest, BarsShowVolumeFadesAndMutes)
{
    AudioTrack track = importedTrack(AudioTimeBase::outputLocked, {});
    AudioClip c = audioClip(1, 0, 4);
    c.volume = 0.5;
    c.fadeIn = 1;
    const std::vector<float> peaks(8, 1.0f);
    // 16 points: 8 bars, one per half second of the clip.
    const auto bars = AudioBlock::waveformBars(track, c, c, peaks, 4, 16, 50);
    ASSERT_EQ(bars.size(), 7u); // the first bar, at the clip's very start, has no height
    EXPECT_EQ(bars[0].height, (50 - 10) * 0.25);
    EXPECT_EQ(bars[1].height, (50 - 10) * 0.5);
    EXPECT_EQ(bars[6].height, (50 - 10) * 0.5);
    EXPECT_EQ(AudioBlock::waveformBars(track, c, c, peaks, 4, 1, 50).size(), 0u); // one bar, at the silent start
    c.isMuted = true;
    EXPECT_TRUE(AudioBlock::waveformBars(track, c, c, peaks, 4, 16, 50).empty());
    EXPECT_TRUE(AudioBlock::badges(track, c, 16).muted);
    c.isMuted = false;
    c.loops = true;
    EXPECT_FALSE(AudioBlock::badges(track, c, 38).loops);
    EXPECT_TRUE(AudioBlock::badges(track, c, 38.5).loops);
    EXPECT_EQ(AudioBlock::placement(3, 3.01, {20, 200, 0}), (ClipBlock::Placement{30, 2}));
}

} // namespace
} // namespace pal::timeline::audio_lane_test
