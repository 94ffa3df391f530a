#include "audio/AudioActivityEnvelope.h"

#include "audio/AudioTestPieces.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pal {
namespace {

using namespace audio_test;

AudioActivityEnvelope withStatistics(double noiseFloor, double speechReference, std::vector<float> rms = {0.0f})
{
    AudioActivityEnvelope envelope;
    envelope.rms = std::move(rms);
    envelope.noiseFloor = noiseFloor;
    envelope.speechReference = speechReference;
    return envelope;
}

TEST(AudioActivityEnvelope, StatisticsFromWindows)
{
    struct Case {
        std::string name;
        std::vector<float> rms;
        double noiseFloor;
        double speechReference;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0.0001},
        {"all silent", {0, 0, 0, 0}, 0, 0.0001},
        {"one window", {0.5f}, 0.5, 0.5},
        // Ten windows: the floor is the 2nd quietest, the reference the 8th.
        {"ten windows", {0.9f, 0.1f, 0.8f, 0.2f, 0.7f, 0.3f, 0.6f, 0.4f, 0.5f, 0.05f}, double(0.1f), double(0.7f)},
        {"NaN sorts after every level", {fixtures::nan, fixtures::nan, 0.2f, 0.1f, 0.3f}, double(0.1f), 0.0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = AudioActivityEnvelope::fromRms(c.rms);
        EXPECT_EQ(envelope.noiseFloor, c.noiseFloor);
        EXPECT_EQ(envelope.speechReference, c.speechReference);
        ASSERT_EQ(envelope.rms.size(), c.rms.size());
        for (std::size_t i = 0; i < c.rms.size(); ++i) // stored in the file's order
            EXPECT_TRUE(envelope.rms[i] == c.rms[i] || (std::isnan(envelope.rms[i]) && std::isnan(c.rms[i])));
    }
    EXPECT_EQ(AudioActivityEnvelope::fromRms({}), AudioActivityEnvelope{});
}

TEST(AudioActivityEnvelope, LevelLooksUpTheWindowAndClampsOutside)
{
    const auto envelope = AudioActivityEnvelope::fromRms({0.1f, 0.2f, 0.3f});
    struct Case {
        double seconds;
        float level;
    };
    const Case cases[] = {{-1, 0.1f},  {0, 0.1f},   {0.049, 0.1f},        {0.05, 0.2f},
                          {0.12, 0.3f}, {99, 0.3f}, {fixtures::inf, 0.3f}, {fixtures::nan, 0.1f}};
    for (const Case& c : cases)
        EXPECT_EQ(envelope.level(c.seconds), c.level) << c.seconds;
    EXPECT_EQ(AudioActivityEnvelope{}.level(0), 0.0f);
}

TEST(AudioActivityEnvelope, SpeechThresholds)
{
    struct Case {
        double noiseFloor;
        AudioDuckingSensitivity sensitivity;
        double threshold;
    };
    const Case cases[] = {
        {0.001, AudioDuckingSensitivity::low, 0.0631},
        {0.001, AudioDuckingSensitivity::medium, 0.01585},
        {0.001, AudioDuckingSensitivity::high, 0.00398},
        {0.01, AudioDuckingSensitivity::medium, 0.025}, // raised to 2.5 × the floor
    };
    for (const Case& c : cases) {
        const auto envelope = withStatistics(c.noiseFloor, 0.2);
        EXPECT_NEAR(envelope.speechThreshold(c.sensitivity), c.threshold, 0.00005) << int(c.sensitivity);
    }
}

TEST(AudioActivityEnvelope, SpeechIsFoundAroundALoudWindow)
{
    // Quiet windows with one loud one at 1.00–1.05 s.
    std::vector<float> rms(60, 0.001f);
    rms[20] = 0.3f;
    const auto envelope = AudioActivityEnvelope::fromRms(rms);
    struct Case {
        double seconds;
        bool active;
    };
    // 0.12 s look-ahead and 0.3 s look-back, each widened to whole windows.
    const Case cases[] = {{0.5, false}, {0.82, false}, {0.84, true}, {1.02, true},
                          {1.34, true}, {1.36, false}, {2.5, false}, {fixtures::nan, false}};
    for (const Case& c : cases)
        EXPECT_EQ(envelope.speechIsActive(c.seconds, AudioDuckingSensitivity::medium), c.active) << c.seconds;

    std::vector<float> endsLoud(10, 0.001f);
    endsLoud[9] = 0.3f; // 0.45–0.5 s
    const auto tail = AudioActivityEnvelope::fromRms(endsLoud);
    EXPECT_TRUE(tail.speechIsActive(0.74, AudioDuckingSensitivity::medium)) << "just past the end";
    EXPECT_FALSE(tail.speechIsActive(0.76, AudioDuckingSensitivity::medium)) << "further out";
    EXPECT_FALSE(tail.speechIsActive(-fixtures::inf, AudioDuckingSensitivity::medium));
    EXPECT_FALSE(AudioActivityEnvelope{}.speechIsActive(0.5, AudioDuckingSensitivity::high));
}

// A 10 s voice file, quiet for 5 s, then speaking.
AudioActivityEnvelope speechAfterFiveSeconds()
{
    std::vector<float> rms(200, 0.001f);
    std::fill(rms.begin() + 100, rms.end(), 0.2f);
    return AudioActivityEnvelope::fromRms(rms);
}

TEST(AudioActivityEnvelope, DuckingGain)
{
    struct Case {
        std::string name;
        double time;
        double gain;
        void (*change)(AudioTrack& voice, AudioDuckingSettings& ducking, bool& envelopeMissing);
    };
    constexpr double ducked = 0.25118864315095796; // -12 dB
    const Case cases[] = {
        {"speech", 7, ducked, [](AudioTrack&, AudioDuckingSettings&, bool&) {}},
        {"before the speech", 2, 1, [](AudioTrack&, AudioDuckingSettings&, bool&) {}},
        {"ducking disabled", 7, 1, [](AudioTrack&, AudioDuckingSettings& d, bool&) { d.isEnabled = false; }},
        {"0 dB", 7, 1, [](AudioTrack&, AudioDuckingSettings& d, bool&) { d.reductionDB = 0; }},
        {"music, not voice", 7, 1, [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.role = AudioTrackRole::music; }},
        {"voice muted", 7, 1, [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.isMuted = true; }},
        {"envelope missing", 7, 1, [](AudioTrack&, AudioDuckingSettings&, bool& missing) { missing = true; }},
        {"piece muted", 7, 1, [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.clips[0].isMuted = true; }},
        {"piece at volume 0", 7, 1, [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.clips[0].volume = 0; }},
        {"very start of a fade-in", 0, 1,
         [](AudioTrack& v, AudioDuckingSettings&, bool&) {
             v.clips[0].sourceStart = 5;
             v.clips[0].fadeIn = 1;
         }},
        {"inside a fade-in", 0.1, ducked,
         [](AudioTrack& v, AudioDuckingSettings&, bool&) {
             v.clips[0].sourceStart = 5;
             v.clips[0].fadeIn = 1;
         }},
        {"looping piece wraps into the speech", 17, ducked,
         [](AudioTrack& v, AudioDuckingSettings&, bool&) {
             v.clips[0].loops = true;
             v.clips[0].timelineEnd = 30;
         }},
        {"piece runs past its file: clamped to the end", 12, ducked,
         [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.clips[0].timelineEnd = 30; }},
        {"source time: speech", 7, ducked,
         [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.timeBase = AudioTimeBase::sourceLocked; }},
        {"source time: inside a gap", 5.5, 1,
         [](AudioTrack& v, AudioDuckingSettings&, bool&) { v.timeBase = AudioTimeBase::sourceLocked; }},
    };
    // Clip pieces: source 0–5 at timeline 0, source 6–10 at timeline 6, a gap between.
    const std::vector segments{fixtures::piece(1, 0, 5, 0.0), fixtures::piece(2, 6, 10, 6.0)};
    const TimelineMapper mapper(segments, 0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTrack voice = track(AudioTimeBase::outputLocked, {clip(0, 10, 0)});
        voice.role = AudioTrackRole::voice;
        AudioTrack music = track(AudioTimeBase::outputLocked, {clip(0, 10, 0)});
        music.role = AudioTrackRole::music;
        AudioDuckingSettings ducking;
        ducking.reductionDB = -12;
        bool envelopeMissing = false;
        c.change(voice, ducking, envelopeMissing);

        const std::vector tracks{music, voice};
        std::unordered_map<Uuid, AudioActivityEnvelope> envelopes{{music.id, speechAfterFiveSeconds()}};
        if (!envelopeMissing)
            envelopes.emplace(voice.id, speechAfterFiveSeconds());
        const std::unordered_map<Uuid, double> durations{{voice.id, 10.0}, {music.id, 10.0}};
        const std::unordered_map<Uuid, std::vector<AudioClip>> clips{{voice.id, voice.clips}, {music.id, music.clips}};
        EXPECT_NEAR(AudioActivityEnvelope::duckingGain(tracks, ducking, mapper, durations, envelopes, clips, c.time),
                    c.gain, 1e-12);
    }
}

TEST(AudioActivityEnvelope, EnhancementGain)
{
    struct Case {
        std::string name;
        bool normalize;
        bool reduceNoise;
        double speechReference;
        float level;
        double gain;
    };
    const Case cases[] = {
        {"quiet speaker, raised to the limit", true, false, 0.01, 0.1f, 3.98},
        {"loud speaker, lowered to the limit", true, false, 1.0, 0.1f, 0.25},
        {"in between", true, false, 0.079, 0.1f, 2.0},
        {"gate closed below the absolute level", false, true, 0.2, 0.005f, 0.18},
        {"gate open", false, true, 0.2, 0.01f, 1.0},
        {"both", true, true, 0.079, 0.005f, 0.36},
        {"neither", false, false, 0.079, 0.005f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = withStatistics(0.001, c.speechReference, {c.level});
        const MicrophoneEnhancementSettings settings{c.normalize, c.reduceNoise};
        EXPECT_NEAR(envelope.enhancementGain(settings, 0), c.gain, 1e-9);
    }
    // The gate follows a high noise floor: 2.5 × 0.01 is above a 0.02 level.
    EXPECT_NEAR(withStatistics(0.01, 0.2, {0.02f}).enhancementGain(MicrophoneEnhancementSettings{false, true}, 0), 0.18,
                1e-9);
    EXPECT_EQ(withStatistics(0.001, 0.01).enhancementGain(std::nullopt, 0), 1.0);
    EXPECT_EQ(AudioActivityEnvelope{}.enhancementGain(MicrophoneEnhancementSettings{true, true}, 0), 1.0);
}

} // namespace
} // namespace pal
