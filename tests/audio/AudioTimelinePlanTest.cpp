#include "audio/AudioTimelineEngine.h"

#include "audio/AudioTestPieces.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace pal::audio_timeline_plan_test {
namespace {

using namespace audio_test;
namespace engine = AudioTimelineEngine;

constexpr double infinity = fixtures::inf;
constexpr double notANumber = fixtures::nan;

TEST(AudioTimelinePlan, ImplicitPieceFollowsTheExtentOnlyWhenClose)
{
    struct Case {
        std::string name;
        AudioTimeBase timeBase;
        double duration;
        std::optional<double> extent;
        std::optional<double> pieceEnd; // absent: no piece at all
    };
    const Case cases[] = {
        {"file a little shorter than the recording", AudioTimeBase::sourceLocked, 12.04, 12.10, 12.10},
        {"file a little longer than the recording", AudioTimeBase::sourceLocked, 12.04, 12.0, 12.0},
        {"difference above the tolerance", AudioTimeBase::sourceLocked, 12.04, 12.20, 12.04},
        {"no extent", AudioTimeBase::sourceLocked, 12.04, std::nullopt, 12.04},
        {"zero extent", AudioTimeBase::sourceLocked, 12.04, 0.0, 12.04},
        {"negative extent", AudioTimeBase::sourceLocked, 12.04, -12.1, 12.04},
        {"infinite extent", AudioTimeBase::sourceLocked, 12.04, infinity, 12.04},
        {"NaN extent", AudioTimeBase::sourceLocked, 12.04, notANumber, 12.04},
        {"output time ignores the extent", AudioTimeBase::outputLocked, 12.04, 12.10, 12.04},
        {"zero duration plays nothing", AudioTimeBase::sourceLocked, 0.0, 0.05, std::nullopt},
        {"NaN duration plays nothing", AudioTimeBase::sourceLocked, notANumber, 12.0, std::nullopt},
        {"infinite duration plays nothing", AudioTimeBase::outputLocked, infinity, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTrack t = track(c.timeBase);
        const auto clips = engine::effectiveClips(t, c.extent, c.duration);
        if (!c.pieceEnd) {
            EXPECT_TRUE(clips.empty());
            continue;
        }
        ASSERT_EQ(clips.size(), 1u);
        AudioClip expected;
        expected.id = clips[0].id;
        expected.timelineEnd = *c.pieceEnd;
        EXPECT_EQ(clips[0], expected);
        EXPECT_FALSE(clips[0].id.isNil());
    }
}

TEST(AudioTimelinePlan, ImplicitPieceGetsAFreshIdOnEveryCall)
{
    const AudioTrack t = track();
    const auto first = engine::effectiveClips(t, std::nullopt, 5.0);
    const auto second = engine::effectiveClips(t, std::nullopt, 5.0);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0].id, second[0].id);
}

TEST(AudioTimelinePlan, LoneFullLengthPieceIsStretchedToTheExtent)
{
    const AudioClip whole = clip(0, 12.04, 0);
    AudioClip late = clip(0.002, 12.04, 0);
    AudioClip secondPiece = clip(12.04, 13, 12.04);

    AudioTrack single = track(AudioTimeBase::sourceLocked, {whole});
    const auto stretched = engine::effectiveClips(single, 12.10, 12.04);
    ASSERT_EQ(stretched.size(), 1u);
    AudioClip expected = whole;
    expected.timelineEnd = 12.10;
    EXPECT_EQ(stretched[0], expected);

    AudioTrack startsLate = track(AudioTimeBase::sourceLocked, {late});
    EXPECT_EQ(engine::effectiveClips(startsLate, 12.10, 12.04), startsLate.clips);

    AudioTrack two = track(AudioTimeBase::sourceLocked, {secondPiece, whole});
    EXPECT_EQ(engine::effectiveClips(two, 12.10, 12.04), (std::vector{whole, secondPiece}));

    AudioTrack output = track(AudioTimeBase::outputLocked, {whole});
    EXPECT_EQ(engine::effectiveClips(output, 12.10, 12.04), output.clips);
}

TEST(AudioTimelinePlan, StoredPiecesAreSortedStablyAndOtherwiseUntouched)
{
    const AudioClip a = clip(5, 6, 1);
    const AudioClip b = clip(1, 3, 0);
    const AudioClip c = clip(1, 2, 7); // same start as b, stored after it
    AudioClip overlapping = clip(2.5, 40, -3);
    overlapping.loops = true;
    const AudioTrack t = track(AudioTimeBase::sourceLocked, {a, b, overlapping, c});
    EXPECT_EQ(engine::effectiveClips(t, std::nullopt, 10.0), (std::vector{b, c, overlapping, a}));
}

TEST(AudioTimelinePlan, PlanKeepsTheFirstTrackAndClipPieceOfAnId)
{
    AudioTrack first = track(AudioTimeBase::sourceLocked, {clip(0, 2, 0)});
    AudioTrack duplicate = track(AudioTimeBase::sourceLocked, {clip(4, 6, 0)});
    duplicate.id = first.id;
    const AudioTrack withoutDuration = track();
    const AudioTrack withDuration = track(AudioTimeBase::outputLocked);

    const ClipSegment segment = fixtures::piece(1, 0, 5, std::nullopt);
    const ClipSegment segmentDuplicate = fixtures::piece(1, 5, 9, std::nullopt);
    const ClipSegment other = fixtures::piece(2, 9, 10, std::nullopt);

    const std::vector tracks{first, duplicate, withoutDuration, withDuration};
    const std::vector segments{segment, segmentDuplicate, other};
    const std::unordered_map<Uuid, double> durations{{first.id, 3.0}, {withDuration.id, 4.0}};
    const auto plan = engine::derivePlan(tracks, segments, 10.0, durations);

    ASSERT_EQ(plan.effectiveClipsByTrackID.size(), 3u);
    EXPECT_EQ(plan.effectiveClipsByTrackID.at(first.id), first.clips);
    EXPECT_TRUE(plan.effectiveClipsByTrackID.at(withoutDuration.id).empty());
    ASSERT_EQ(plan.effectiveClipsByTrackID.at(withDuration.id).size(), 1u);
    EXPECT_EQ(plan.effectiveClipsByTrackID.at(withDuration.id)[0].timelineEnd, 4.0);
    ASSERT_EQ(plan.clipSegmentsByID.size(), 2u);
    EXPECT_EQ(plan.clipSegmentsByID.at(segment.id), segment);
    EXPECT_EQ(plan.clipSegmentsByID.at(other.id), other);
}

TEST(AudioTimelinePlan, ClipGain)
{
    struct Case {
        std::string name;
        double trackVolume;
        std::optional<double> pieceVolume;
        double fadeIn;
        double fadeOut;
        double time; // the piece spans 10 to 20
        double gain;
    };
    const Case cases[] = {
        {"track volume when the piece has none", 0.4, std::nullopt, 0, 0, 15, 0.4},
        {"piece volume wins", 0.4, 0.7, 0, 0, 15, 0.7},
        {"never amplifies", 1.0, 1.5, 0, 0, 15, 1.0},
        {"zero volume", 1.0, 0.0, 0, 0, 15, 0.0},
        {"negative volume", 1.0, -0.5, 0, 0, 15, 0.0},
        {"NaN volume is silent", 1.0, notANumber, 0, 0, 15, 0.0},
        {"start counts as inside", 0.4, std::nullopt, 0, 0, 10, 0.4},
        {"end counts as inside", 0.4, std::nullopt, 0, 0, 20, 0.4},
        {"before the piece", 0.4, std::nullopt, 0, 0, 9.999, 0.0},
        {"after the piece", 0.4, std::nullopt, 0, 0, 20.001, 0.0},
        {"end of a fade-out", 0.8, std::nullopt, 0, 0.5, 20, 0.0},
        {"quarter into a fade-in", 0.8, std::nullopt, 2, 0, 10.5, 0.2},
        {"start of a fade-in", 0.8, std::nullopt, 2, 0, 10, 0.0},
        {"both fades overlapping", 1.0, std::nullopt, 10, 10, 15, 0.25},
        {"NaN time", 1.0, std::nullopt, 0, 0, notANumber, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTrack t = track();
        t.volume = c.trackVolume;
        AudioClip piece = clip(10, 20, 0);
        piece.volume = c.pieceVolume;
        piece.fadeIn = c.fadeIn;
        piece.fadeOut = c.fadeOut;
        EXPECT_NEAR(engine::clipGain(t, piece, c.time), c.gain, 1e-12);
    }

    AudioTrack mutedTrack = track();
    mutedTrack.isMuted = true;
    EXPECT_EQ(engine::clipGain(mutedTrack, clip(10, 20, 0), 15), 0.0);
    AudioClip mutedPiece = clip(10, 20, 0);
    mutedPiece.isMuted = true;
    EXPECT_EQ(engine::clipGain(track(), mutedPiece, 15), 0.0);
}

TEST(AudioTimelinePlan, PieceVolumeFollowsTheClipPieceOfTheCapturedKind)
{
    ClipSegment quietVoice = fixtures::piece(1, 0, 5, 0.0);
    quietVoice.microphoneVolume = 0.3;
    quietVoice.systemAudioVolume = 0.6;
    quietVoice.deviceAudioVolume = 1.7; // not clamped here
    // A gap covers timeline 5 to 6; source 8 to 10 is cut out.
    const ClipSegment plain = fixtures::piece(2, 5, 8, 6.0);
    const std::vector segments{quietVoice, plain};
    const TimelineMapper mapper(segments, 0, 10);
    const auto byID = engine::derivePlan({}, segments, std::nullopt, {}).clipSegmentsByID;

    struct Case {
        std::string name;
        AudioTrackKind kind;
        AudioTimeBase timeBase;
        bool detached;
        double time;
        double volume;
    };
    const Case cases[] = {
        {"microphone", AudioTrackKind::microphone, AudioTimeBase::sourceLocked, false, 2, 0.3},
        {"system audio", AudioTrackKind::system, AudioTimeBase::sourceLocked, false, 2, 0.6},
        {"device audio", AudioTrackKind::device, AudioTimeBase::sourceLocked, false, 2, 1.7},
        {"field absent", AudioTrackKind::microphone, AudioTimeBase::sourceLocked, false, 6, 1.0},
        {"source time cut out", AudioTrackKind::microphone, AudioTimeBase::sourceLocked, false, 9, 1.0},
        {"imported", AudioTrackKind::imported, AudioTimeBase::sourceLocked, false, 2, 1.0},
        {"library", AudioTrackKind::library, AudioTimeBase::sourceLocked, false, 2, 1.0},
        {"detached", AudioTrackKind::microphone, AudioTimeBase::sourceLocked, true, 2, 1.0},
        {"output time", AudioTrackKind::microphone, AudioTimeBase::outputLocked, false, 2, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTrack t = track(c.timeBase);
        t.kind = c.kind;
        t.isDetached = c.detached;
        EXPECT_EQ(engine::pieceVolume(t, mapper, byID, c.time), c.volume);
    }

    AudioTrack microphone = track();
    microphone.kind = AudioTrackKind::microphone;
    microphone.isDetached = false;
    EXPECT_EQ(engine::pieceVolume(microphone, mapper, {}, 2), 1.0) << "a Clip piece missing from the map";
}

} // namespace
} // namespace pal::audio_timeline_plan_test
