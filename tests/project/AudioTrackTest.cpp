#include "project/AudioTrack.h"
#include "project/JsonCoding.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

struct TrackShape {
    std::string name;
    AudioTrackKind kind;
    AudioTrackRole role;
    std::string mediaPath;
    bool operator==(const TrackShape&) const = default;
};

std::vector<TrackShape> shapes(const std::vector<AudioTrack>& tracks)
{
    std::vector<TrackShape> out;
    for (const auto& t : tracks)
        out.push_back({t.name, t.kind, t.role, t.mediaPath});
    return out;
}

const TrackShape deviceTrack{"Device Audio", AudioTrackKind::device, AudioTrackRole::program, "screen.mov"};
const TrackShape systemTrack{"System Audio", AudioTrackKind::system, AudioTrackRole::program, "system-audio.m4a"};
const TrackShape microphoneTrack{"Microphone", AudioTrackKind::microphone, AudioTrackRole::voice, "microphone.m4a"};

TEST(AudioTrack, CapturedTracksFollowTheMediaAndTheSource)
{
    const ProjectMedia recorded{"screen.mov", std::nullopt, "system-audio.m4a", "microphone.m4a",
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    auto withFlag = [&](std::optional<bool> flag) {
        ProjectMedia m = recorded;
        m.embeddedScreenAudioEnabled = flag;
        return m;
    };
    const CaptureSourceMetadata phone{CaptureSourceMetadata::Kind::iosDevice, std::nullopt};
    const CaptureSourceMetadata display{CaptureSourceMetadata::Kind::display, std::nullopt};

    struct Case {
        const char* name;
        ProjectMedia media;
        std::optional<CaptureSourceMetadata> source;
        std::vector<TrackShape> expected;
    };
    ProjectMedia phoneWithoutScreen = withFlag(true);
    phoneWithoutScreen.screen.reset();
    const Case cases[] = {
        {"display", recorded, display, {systemTrack, microphoneTrack}},
        {"phone, flag absent", recorded, phone, {deviceTrack, systemTrack, microphoneTrack}},
        {"phone, flag true", withFlag(true), phone, {deviceTrack, systemTrack, microphoneTrack}},
        {"phone, flag false", withFlag(false), phone, {systemTrack, microphoneTrack}},
        {"no source, flag true", withFlag(true), std::nullopt, {deviceTrack, systemTrack, microphoneTrack}},
        {"no source, flag absent", recorded, std::nullopt, {systemTrack, microphoneTrack}},
        {"flag true but no screen", phoneWithoutScreen, phone, {systemTrack, microphoneTrack}},
        {"nothing recorded", ProjectMedia{}, phone, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shapes(AudioTrack::capturedTracks(c.media, c.source, true)), c.expected) << c.name;
}

TEST(AudioTrack, CapturedTracksStartPlainWithFreshIds)
{
    const ProjectMedia media{"screen.mov", std::nullopt, "system-audio.m4a", "microphone.m4a",
                             std::nullopt, std::nullopt, std::nullopt, true};
    for (const bool attached : {true, false}) {
        const auto tracks = AudioTrack::capturedTracks(media, std::nullopt, attached);
        ASSERT_EQ(tracks.size(), 3u);
        for (const auto& t : tracks) {
            EXPECT_EQ(t.timeBase, AudioTimeBase::sourceLocked);
            EXPECT_EQ(t.volume, 1.0);
            EXPECT_FALSE(t.isMuted);
            EXPECT_TRUE(t.clips.empty());
            EXPECT_FALSE(t.libraryID || t.microphoneEnhancement);
            EXPECT_EQ(t.isDetached, !attached);
            EXPECT_TRUE(t.isCaptured());
        }
        EXPECT_NE(tracks[0].id, tracks[1].id);
    }
    EXPECT_NE(AudioTrack::capturedTracks(media, std::nullopt, true)[0].id,
              AudioTrack::capturedTracks(media, std::nullopt, true)[0].id);
}

TEST(AudioTrack, IsCapturedOnlyForRecordedKinds)
{
    for (const auto kind : allCases<AudioTrackKind>()) {
        AudioTrack t;
        t.kind = kind;
        EXPECT_EQ(t.isCaptured(), kind != AudioTrackKind::imported && kind != AudioTrackKind::library)
            << rawValue(kind);
    }
}

constexpr const char* minimalTrack = R"({"id":"56A26B02-153A-40B8-B93F-FC541DCBFC5E","name":"Music",
    "kind":"library","role":"music","timeBase":"outputLocked","mediaPath":"media/audio/song.m4a",
    "volume":0.5,"isMuted":false,"clips":[]})";

TEST(AudioTrack, MissingIsDetachedReadsTrueAndIsAlwaysWritten)
{
    const auto track = decodeJsonText<AudioTrack>(minimalTrack).value();
    EXPECT_TRUE(track.isDetached);
    const Json written = Json::parse(encodeJsonText(track, JsonLayout::compact).value());
    EXPECT_EQ(written.at("isDetached"), true);
    EXPECT_FALSE(written.contains("libraryID"));
    EXPECT_FALSE(written.contains("microphoneEnhancement"));

    Json attached = Json::parse(minimalTrack);
    attached["isDetached"] = false;
    attached["microphoneEnhancement"] = {{"normalizationEnabled", true}, {"noiseReductionEnabled", false}};
    const auto reread = decodeJsonText<AudioTrack>(attached.dump()).value();
    EXPECT_FALSE(reread.isDetached);
    EXPECT_EQ(reread.microphoneEnhancement, (MicrophoneEnhancementSettings{true, false}));
    EXPECT_EQ(decodeJsonText<AudioTrack>(encodeJsonText(reread, JsonLayout::compact).value()).value(), reread);

    Json nullDetached = Json::parse(minimalTrack);
    nullDetached["isDetached"] = nullptr;
    EXPECT_TRUE(decodeJsonText<AudioTrack>(nullDetached.dump()).value().isDetached);
}

TEST(AudioTrack, RequiredKeysAndRawValuesAreChecked)
{
    for (const char* key : {"id", "name", "kind", "role", "timeBase", "mediaPath", "volume", "isMuted", "clips"}) {
        Json j = Json::parse(minimalTrack);
        j.erase(key);
        EXPECT_FALSE(decodeJsonText<AudioTrack>(j.dump()).has_value()) << key;
    }
    for (const auto& [key, value] : std::vector<std::pair<const char*, Json>>{
             {"kind", "Microphone"}, {"role", "speech"}, {"timeBase", "outputlocked"}, {"isDetached", "yes"}}) {
        Json j = Json::parse(minimalTrack);
        j[key] = value;
        EXPECT_FALSE(decodeJsonText<AudioTrack>(j.dump()).has_value()) << key;
    }
}

constexpr const char* minimalClip = R"({"id":"00000000-0000-4000-8000-000000000001","timelineStart":1,
    "timelineEnd":3,"sourceStart":0.5,"loops":true,"isMuted":false,"fadeIn":0,"fadeOut":0.25})";

TEST(AudioClip, OptionalVolumeAndRequiredFades)
{
    const auto clip = decodeJsonText<AudioClip>(minimalClip).value();
    EXPECT_FALSE(clip.volume.has_value());
    EXPECT_FALSE(clip.linksStartToPrevious.has_value());
    EXPECT_EQ(clip.fadeOut, 0.25);
    const Json written = Json::parse(encodeJsonText(clip, JsonLayout::compact).value());
    EXPECT_FALSE(written.contains("volume"));
    EXPECT_FALSE(written.contains("linksStartToPrevious"));

    Json noFade = Json::parse(minimalClip);
    noFade.erase("fadeIn");
    EXPECT_FALSE(decodeJsonText<AudioClip>(noFade.dump()).has_value());
}

TEST(AudioTrack, ClipOrderMatters)
{
    auto clip = [](double start) {
        AudioClip c;
        c.id = Uuid::random();
        c.timelineStart = start;
        c.timelineEnd = start + 1;
        return c;
    };
    AudioTrack a;
    a.clips = {clip(0), clip(2)};
    AudioTrack b = a;
    std::swap(b.clips[0], b.clips[1]);
    EXPECT_NE(a, b);
}

TEST(AudioDuckingSettings, DefaultsAndStrictReading)
{
    const auto d = AudioDuckingSettings::defaults();
    EXPECT_EQ(d, (AudioDuckingSettings{true, -14.0, AudioDuckingSensitivity::medium, 0.12, 0.35}));
    EXPECT_EQ(decodeJsonText<AudioDuckingSettings>(encodeJsonText(d, JsonLayout::compact).value()).value(), d);
    for (const char* bad :
         {R"({"isEnabled":true,"reductionDB":-14,"sensitivity":"extreme","attack":0.12,"release":0.35})",
          R"({"isEnabled":true,"reductionDB":-14,"sensitivity":"Medium","attack":0.12,"release":0.35})",
          R"({"isEnabled":true,"reductionDB":-14,"sensitivity":"high","release":0.35})"})
        EXPECT_FALSE(decodeJsonText<AudioDuckingSettings>(bad).has_value()) << bad;
}

TEST(MicrophoneEnhancementSettings, EqualValuesHashAlike)
{
    const std::hash<MicrophoneEnhancementSettings> hash;
    EXPECT_EQ(hash({true, false}), hash({true, false}));
    EXPECT_NE(hash({true, false}), hash({false, true}));
    EXPECT_FALSE(decodeJsonText<MicrophoneEnhancementSettings>(R"({"normalizationEnabled":true})").has_value());
}

} // namespace
} // namespace pal
