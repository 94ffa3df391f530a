#include "audio/MixdownPlan.h"

#include "audio/AudioTestPieces.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pal::mixdown_plan_test {
namespace {

using namespace audio_test;
using AudioMixer::DuckingStep;
using AudioMixer::MixdownRange;
using AudioMixer::VolumeRamp;
using fixtures::piece;

void expectRanges(const std::vector<MixdownRange>& actual, const std::vector<MixdownRange>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("range " + std::to_string(i));
        EXPECT_NEAR(actual[i].fileStart, expected[i].fileStart, 1e-9);
        EXPECT_NEAR(actual[i].fileDuration, expected[i].fileDuration, 1e-9);
        EXPECT_NEAR(actual[i].timelineStart, expected[i].timelineStart, 1e-9);
        EXPECT_EQ(actual[i].speed, expected[i].speed);
    }
}

AudioClip looping(AudioClip c)
{
    c.loops = true;
    return c;
}

TEST(MixdownPlan, CapturedSoundFollowsTheClipPiecesCutsGapsAndSpeed)
{
    struct Case {
        std::string name;
        std::vector<ClipSegment> segments;
        double sourceEnd;
        std::vector<AudioClip> clips;
        double assetDuration;
        std::vector<MixdownRange> expected;
    };
    const Case cases[] = {
        {"the whole file", {}, 6, {clip(0, 6, 0)}, 6, {{0, 6, 0, 1}}},
        {"a gap between two pieces places nothing in it",
         {piece(1, 0, 2, 0.0), piece(2, 2, 6, 3.0)}, 6, {clip(0, 6, 0)}, 6, {{0, 2, 0, 1}, {2, 4, 3, 1}}},
        {"a piece at speed 2", {piece(1, 0, 6, 0.0, 2)}, 6, {clip(0, 6, 0)}, 6, {{0, 6, 0, 2}}},
        {"a stretch past the file's end stops there, looping or not",
         {}, 10, {looping(clip(0, 10, 0))}, 4, {{0, 4, 0, 1}}},
        // The later source plays first; the audio piece starts at source 1 with file second 10 there.
        {"re-ordered pieces and an audio piece of its own",
         {piece(1, 4, 6, 0.0), piece(2, 0, 2, 2.0)}, 6, {clip(1, 5, 10)}, 20, {{13, 1, 0, 1}, {10, 1, 3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineMapper mapper(c.segments, 0, c.sourceEnd);
        expectRanges(AudioMixer::insertCapturedRanges(c.clips, mapper, c.assetDuration), c.expected);
    }
}

TEST(MixdownPlan, AddedSoundLoopsAndStaysWithinTheTimeline)
{
    AudioClip early = clip(-1, 3, 0.5);
    struct Case {
        std::string name;
        AudioClip clip;
        double assetDuration;
        double timelineDuration;
        std::vector<MixdownRange> expected;
    };
    const Case cases[] = {
        {"a looping 10 s piece over a 4 s file", looping(clip(0, 10, 0)), 4, 10, {{0, 4, 0}, {0, 4, 4}, {0, 2, 8}}},
        {"a loop that starts inside the file goes on from its beginning", looping(clip(1, 6, 3)), 4, 10,
         {{3, 1, 1}, {0, 4, 2}}},
        {"cut at the timeline's end", clip(0, 10, 0), 12, 6, {{0, 6, 0}}},
        {"a piece too short to place", clip(2, 2.0005, 0), 4, 6, {}},
        {"a start before 0 moves up without moving the file position", early, 4, 6, {{0.5, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRanges(AudioMixer::insertAddedRanges(std::span(&c.clip, 1), c.assetDuration, c.timelineDuration),
                     c.expected);
    }
}

struct Mix {
    std::vector<AudioTrack> tracks;
    TimelineMapper mapper;
    std::unordered_map<Uuid, double> durations;
    std::unordered_map<Uuid, AudioActivityEnvelope> envelopes;
    AudioTimelineEngine::DerivedPlan plan;

    Mix(std::vector<AudioTrack> t, double timelineDuration, std::vector<ClipSegment> segments = {})
        : tracks(std::move(t)), mapper(segments, 0, timelineDuration)
    {
        for (const AudioTrack& track : tracks)
            durations[track.id] = 60;
        plan = AudioTimelineEngine::derivePlan(tracks, segments, std::nullopt, durations);
    }
    std::vector<DuckingStep> curve(const AudioDuckingSettings& ducking) const
    {
        return AudioMixer::duckingCurve(tracks, ducking, mapper, durations, envelopes, plan.effectiveClipsByTrackID);
    }
};

AudioTrack withRole(AudioTrack t, AudioTrackRole role, AudioTrackKind kind = AudioTrackKind::imported)
{
    t.role = role;
    t.kind = kind;
    return t;
}

TEST(MixdownPlan, RampsEvery50MillisecondsWithAShorterLastOne)
{
    const Mix mix({track(AudioTimeBase::outputLocked)}, 0.12);
    const auto curve = mix.curve(AudioDuckingSettings{});
    const auto ramps = AudioMixer::volumeAutomation(mix.tracks[0], curve, mix.mapper, 60, mix.envelopes, mix.plan);
    ASSERT_EQ(ramps.size(), 3u);
    const double starts[] = {0, 0.05, 0.10};
    const double lengths[] = {0.05, 0.05, 0.02};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(ramps[i].start, starts[i], 1e-12);
        EXPECT_NEAR(ramps[i].duration, lengths[i], 1e-12);
        EXPECT_EQ(ramps[i].startVolume, 1.0f);
        EXPECT_EQ(ramps[i].endVolume, 1.0f);
    }
    EXPECT_TRUE(Mix({}, 0).curve(AudioDuckingSettings{}).empty());
}

TEST(MixdownPlan, DuckingFallsWithTheAttackTimeOnceSpeechStarts)
{
    // A voice silent for its first second, then speaking.
    AudioTrack voice = withRole(track(AudioTimeBase::outputLocked), AudioTrackRole::voice);
    Mix mix({voice}, 3);
    std::vector<float> rms(60, 0.0f);
    for (std::size_t i = 20; i < rms.size(); ++i)
        rms[i] = 0.5f;
    mix.envelopes[voice.id] = AudioActivityEnvelope::fromRms(rms);

    AudioDuckingSettings ducking;
    ducking.reductionDB = -12;
    const double ducked = std::pow(10.0, -12.0 / 20.0);
    for (const double attack : {0.0, 0.2}) {
        SCOPED_TRACE(attack);
        ducking.attack = attack;
        const auto curve = mix.curve(ducking);
        const auto first = std::find_if(curve.begin(), curve.end(), [](const DuckingStep& s) { return s.endGain < 1; });
        ASSERT_NE(first, curve.end());
        // Speech shows 0.12 s before it starts, widened to whole windows.
        EXPECT_NEAR(first->start, 0.80, 1e-9);
        if (attack == 0) {
            EXPECT_DOUBLE_EQ(first->endGain, ducked);
            continue;
        }
        // Each 50 ms covers 1 - 0.01^(0.05 / 0.2) of the way left.
        for (auto step = first; step != first + 3; ++step)
            EXPECT_NEAR((step->startGain - step->endGain) / (step->startGain - ducked), 0.6838, 0.0001);
    }
}

TEST(MixdownPlan, TrackVolumeDucksOnlyMusicAndIsSilentWhereNothingPlays)
{
    const AudioTrack music = withRole(track(AudioTimeBase::outputLocked), AudioTrackRole::music);
    const AudioTrack voice = withRole(track(AudioTimeBase::outputLocked), AudioTrackRole::voice);
    const AudioTrack program = withRole(track(AudioTimeBase::outputLocked), AudioTrackRole::program);
    AudioTrack captured = withRole(track(AudioTimeBase::sourceLocked), AudioTrackRole::program, AudioTrackKind::system);
    AudioTrack shortPiece = track(AudioTimeBase::outputLocked, {clip(0, 0.1, 0)});
    AudioTrack quietMicrophone = withRole(track(AudioTimeBase::sourceLocked), AudioTrackRole::voice, AudioTrackKind::microphone);
    quietMicrophone.microphoneEnhancement = MicrophoneEnhancementSettings{.normalizationEnabled = true};

    // Source 0-2 plays at timeline 0-2, source 2-4 at 3-5: timeline 2-3 is a gap.
    Mix mix({music, voice, program, captured, shortPiece, quietMicrophone}, 4, {piece(1, 0, 2, 0.0), piece(2, 2, 4, 3.0)});
    mix.envelopes[quietMicrophone.id] = AudioActivityEnvelope::fromRms(std::vector<float>(80, 0.01f));
    const auto volume = [&](const AudioTrack& t, double time, double duck) {
        return AudioMixer::trackVolume(t, time, duck, mix.mapper, 60, mix.envelopes, mix.plan);
    };

    EXPECT_DOUBLE_EQ(volume(music, 1, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(volume(voice, 1, 0.25), 1.0);
    EXPECT_DOUBLE_EQ(volume(program, 1, 0.25), 1.0);
    EXPECT_DOUBLE_EQ(volume(captured, 1.5, 1), 1.0);
    EXPECT_DOUBLE_EQ(volume(captured, 2.5, 1), 0.0) << "in the gap of the Clip track";
    EXPECT_DOUBLE_EQ(volume(captured, 3.5, 1), 1.0) << "after the gap";
    EXPECT_DOUBLE_EQ(volume(shortPiece, 0.2, 1), 0.0) << "after its only piece";
    // A quiet voice is lifted by the normalisation, to the most it may be.
    EXPECT_DOUBLE_EQ(volume(quietMicrophone, 1, 1), 3.98);

    // A piece ending on a step keeps its gain up to that step; the next step starts silent.
    const auto ramps = AudioMixer::volumeAutomation(shortPiece, mix.curve(AudioDuckingSettings{}), mix.mapper, 60,
                                                    mix.envelopes, mix.plan);
    ASSERT_GE(ramps.size(), 3u);
    EXPECT_EQ(ramps[1], (VolumeRamp{0.05, 0.05, 1.0f, 1.0f}));
    EXPECT_EQ(ramps[2].startVolume, 0.0f);
}

} // namespace
} // namespace pal::mixdown_plan_test
