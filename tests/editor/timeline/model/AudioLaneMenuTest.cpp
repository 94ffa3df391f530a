#include "LaneFixtures.h"

#include "editor/timeline/model/AudioLane.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using namespace testing;
using fixtures::idNumber;
using fixtures::piece;

const Uuid trackID = idNumber(40);

class AudioLaneMenuTest : public ::testing::Test {
protected:
    void open(std::vector<AudioClip> clips, AudioTimeBase timeBase = AudioTimeBase::outputLocked,
              std::vector<ClipSegment> pieces = {piece(1, 0, 20, 0)}, double fileSeconds = 10)
    {
        AudioTrack track;
        track.id = trackID;
        track.kind = AudioTrackKind::library;
        track.timeBase = timeBase;
        track.clips = std::move(clips);
        RecordingProject p = projectWithPieces(std::move(pieces));
        p.audioTracks = {track};
        document = std::make_unique<OpenDocument>(std::move(p));
        AudioLaneHooks hooks;
        hooks.selectedTrackID = selection.otherSlot();
        hooks.selectedClipID = selection.selectedSlot();
        hooks.onClearSelection = selection.record("clear");
        hooks.onSelect = selection.record("select");
        hooks.onDragEnd = [this] {
            selection.calls.push_back("end");
            document->document->commitCheckpoint();
        };
        hooks.currentTime = [this] { return playhead; };
        hooks.screenMapper = [this]() -> const TimelineMapper& { return document->screenMapper(document->project()); };
        lane = std::make_unique<AudioLaneController>(documentAudioTrackBinding(*document->document, trackID),
                                                     std::move(hooks));
        auto media = std::make_shared<LaneMedia>();
        media->recordingDuration = 20;
        media->audioAssetDurations[trackID] = fileSeconds;
        lane->setMedia(media);
    }
    const std::vector<AudioClip>& clips() const { return document->project().audioTracks[0].clips; }

    std::unique_ptr<OpenDocument> document;
    std::unique_ptr<AudioLaneController> lane;
    SelectionRecorder selection;
    double playhead = 0;
};

TEST_F(AudioLaneMenuTest, ResetTrimGrowsTheClipBackToItsFile)
{
    open({audioClip(1, 1, 4, 3)});
    EXPECT_TRUE(lane->menuContext(clips()[0]).canResetTrim);
    lane->menuActions(clips()[0]).resetTrim();
    EXPECT_EQ(clips()[0].timelineStart, 0);
    EXPECT_EQ(clips()[0].timelineEnd, 8);
    EXPECT_EQ(clips()[0].sourceStart, 2);
    EXPECT_EQ(clips()[0].id, idNumber(1));
    EXPECT_FALSE(lane->menuContext(clips()[0]).canResetTrim);
    EXPECT_EQ(document->undoSteps(), 1u);

    // A looping clip grows to its neighbours, or to the timeline's start and end.
    AudioClip looping = audioClip(1, 3, 4, 3);
    looping.loops = true;
    open({looping});
    lane->menuActions(clips()[0]).resetTrim();
    EXPECT_EQ(clips()[0].timelineStart, 0);
    EXPECT_EQ(clips()[0].timelineEnd, 20);
}

TEST_F(AudioLaneMenuTest, VolumeAndMuteAreStoredOnTheClip)
{
    open({audioClip(1, 0, 4, 0), audioClip(2, 4, 8, 4)});
    auto actions = lane->menuActions(clips()[0]);
    actions.setVolume(1.4);
    EXPECT_EQ(clips()[0].volume, 1.0);
    actions.setVolume(std::nullopt); // follows the track again
    EXPECT_EQ(clips()[0].volume, std::nullopt);
    actions.setMuted(true);
    EXPECT_TRUE(clips()[0].isMuted);
    EXPECT_EQ(document->undoSteps(), 3u);
    EXPECT_TRUE(lane->menuActions(clips()[0]).isMuted);

    // On a track without stored clips the command stores the default clip and changes it.
    open({}, AudioTimeBase::outputLocked);
    const AudioClip shown = lane->effectiveClips()[0];
    lane->menuActions(shown).setVolume(0.25);
    ASSERT_EQ(clips().size(), 1u);
    EXPECT_EQ(clips()[0].volume, 0.25);
}

TEST_F(AudioLaneMenuTest, TheLastClipOfATrackIsNotDeletedHere)
{
    open({audioClip(1, 0, 4, 0)});
    EXPECT_FALSE(lane->menuContext(clips()[0]).canDelete);
    lane->menuActions(clips()[0]).deletePiece();
    EXPECT_EQ(clips().size(), 1u);
    EXPECT_EQ(document->undoSteps(), 0u);

    open({audioClip(1, 0, 4, 0), audioClip(2, 5, 8, 5)});
    selection.selected = idNumber(2);
    EXPECT_TRUE(lane->menuContext(clips()[1]).canDelete);
    lane->menuActions(clips()[1]).deletePiece();
    ASSERT_EQ(clips().size(), 1u);
    EXPECT_EQ(selection.selected, std::nullopt);
    EXPECT_EQ(document->undoSteps(), 1u);
}

TEST_F(AudioLaneMenuTest, CutsAreRemovableOnlyWhenTheSoundRunsOn)
{
    struct Case {
        const char* name;
        AudioClip second;
        bool removable;
    };
    AudioClip louder = audioClip(2, 4, 8, 4);
    louder.volume = 0.5;
    AudioClip fading = audioClip(2, 4, 8, 4);
    fading.fadeIn = 0.001;
    const Case cases[] = {
        {"touching and continuous", audioClip(2, 4.0005, 8, 4), true},
        {"a gap", audioClip(2, 4.001, 8, 4), false},
        {"the file jumps", audioClip(2, 4, 8, 6), false},
        {"another volume", louder, false},
        {"a fade at the cut", fading, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({audioClip(1, 0, 4, 0), c.second});
        EXPECT_EQ(lane->menuContext(clips()[0]).canRemoveCutAfter, c.removable);
        EXPECT_EQ(lane->menuContext(clips()[1]).canRemoveCutBefore, c.removable);
        EXPECT_FALSE(lane->menuContext(clips()[0]).canRemoveCutBefore);
    }
    open({audioClip(1, 0, 4, 0), audioClip(2, 4, 8, 4)});
    lane->menuActions(clips()[1]).removeCutBefore();
    ASSERT_EQ(clips().size(), 1u);
    EXPECT_EQ(clips()[0].timelineEnd, 8);
    EXPECT_EQ(selection.selected, idNumber(1));
    EXPECT_EQ(selection.other, trackID);
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"clear", "end"}));
}

TEST_F(AudioLaneMenuTest, SplittingAtThePlayheadNeedsMoreThanAFifthOfASecondEachSide)
{
    open({audioClip(1, 2, 6, 0)});
    struct Case {
        double playhead;
        bool canSplit;
    };
    for (const Case c : {Case{4, true}, {2.15, false}, {2.16, true}, {5.86, false}, {5.84, true}, {1, false}}) {
        SCOPED_TRACE(c.playhead);
        playhead = c.playhead;
        EXPECT_EQ(lane->menuContext(clips()[0]).canSplitAtPlayhead, c.canSplit);
    }
    playhead = 4;
    lane->menuActions(clips()[0]).splitAtPlayhead();
    EXPECT_EQ(clips().size(), 2u);
    EXPECT_EQ(selection.calls.back(), "end"); // the menu's split ends the edit at once
    EXPECT_EQ(document->undoSteps(), 1u);

    // On a source-locked track the playhead is read in source time, and not at all in a gap.
    open({audioClip(1, 0, 20, 0)}, AudioTimeBase::sourceLocked, {piece(1, 0, 5, 0), piece(2, 9, 20, 7)}, 20);
    playhead = 6;
    EXPECT_FALSE(lane->menuContext(clips()[0]).canSplitAtPlayhead);
    playhead = 8;
    EXPECT_TRUE(lane->menuContext(clips()[0]).canSplitAtPlayhead);
}

TEST_F(AudioLaneMenuTest, MenuShowsTheAudioCommandsOnly)
{
    open({audioClip(1, 0, 4, 0), audioClip(2, 4, 8, 4)});
    const auto menu = lane->blockMenu(0);
    ASSERT_TRUE(menu);
    std::vector<std::string> titles;
    for (const auto& e : menu->entries())
        titles.push_back(e.style == PieceMenuEntry::Style::divider ? "---" : e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Volume", "Mute", "---", "Merge with Next", "---",
                                                "Delete This Piece"}));
}

} // namespace
} // namespace pal::timeline
