#include "PieceFixtures.h"

#include "project/AudioTrackRemoval.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using fixtures::idNumber;

AudioTrack track(int n, AudioTrackKind kind, int clipCount)
{
    AudioTrack t;
    t.id = idNumber(n);
    t.kind = kind;
    std::vector<AudioClip> clips;
    for (int i = 0; i < clipCount; ++i)
        clips.push_back(AudioClip{idNumber(100 + i), double(i), double(i + 1), 0, false, std::nullopt, false, 0, 0, std::nullopt});
    t.clips = clips;
    return t;
}

RecordingProject withTracks(std::vector<AudioTrack> tracks)
{
    RecordingProject p;
    p.audioTracks = std::move(tracks);
    return p;
}

TEST(AudioTrackRemovalTest, ALastClipTakesItsTrackUnlessTheTrackWasRecorded)
{
    struct Case {
        const char* name;
        AudioTrackKind kind;
        int clips;
        std::optional<std::size_t> tracksLeft;
    };
    for (const Case c : {Case{"imported, one clip", AudioTrackKind::imported, 1, 1},
                         {"music, no stored clip", AudioTrackKind::library, 0, 1},
                         {"microphone, one clip", AudioTrackKind::microphone, 1, std::nullopt},
                         {"system audio, one clip", AudioTrackKind::system, 1, std::nullopt},
                         {"device audio, one clip", AudioTrackKind::device, 1, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const auto project = withTracks({track(1, AudioTrackKind::imported, 2), track(2, c.kind, c.clips)});
        const auto result = removingAudioClip(project, idNumber(2), idNumber(100));
        ASSERT_EQ(result.has_value(), c.tracksLeft.has_value());
        if (result) {
            EXPECT_EQ(result->audioTracks.size(), *c.tracksLeft);
            EXPECT_EQ(result->audioTracks[0], project.audioTracks[0]);
        }
    }
}

TEST(AudioTrackRemovalTest, OneOfSeveralClipsLeavesTheRestInOrder)
{
    const auto project = withTracks({track(1, AudioTrackKind::microphone, 3)});
    const auto result = removingAudioClip(project, idNumber(1), idNumber(101));
    ASSERT_TRUE(result);
    const auto& clips = result->audioTracks[0].clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].id, idNumber(100));
    EXPECT_EQ(clips[1].id, idNumber(102));
    EXPECT_EQ(removingAudioClip(project, idNumber(1), idNumber(7)), project); // unknown clip: unchanged
    EXPECT_EQ(removingAudioClip(project, idNumber(9), idNumber(100)), std::nullopt); // unknown track
}

TEST(AudioTrackRemovalTest, TracksGoByTheirIdAndRecordedOnesStay)
{
    const auto project = withTracks({track(1, AudioTrackKind::library, 1), track(2, AudioTrackKind::system, 1),
                                     track(3, AudioTrackKind::imported, 1)});
    const auto result = removingAudioTrack(project, project.audioTracks[0]);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->audioTracks.size(), 2u);
    EXPECT_EQ(result->audioTracks[0].id, idNumber(2));
    EXPECT_EQ(removingAudioTrack(project, project.audioTracks[1]), std::nullopt);
    EXPECT_EQ(removingAudioTrack(project, track(8, AudioTrackKind::imported, 0)), project); // nothing matched
}

} // namespace
} // namespace pal
