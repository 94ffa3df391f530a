// The mixdown end to end: real sound files in a package folder, mixed by the renderer the MP4 export
// uses and written to M4A, then measured.

#include "audio/AudioMixdown.h"
#include "audio/AudioMixer.h"
#include "audio/AudioSampleLoader.h"
#include "audio/ClickSoundPlayer.h"
#include "audio/MixdownSounds.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaFixtures.h"
#include "project/PieceFixtures.h"
#include "project/RecordedEventFiles.h"
#include "support/FileSizeLimit.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>

namespace pal::audio_mixer_test {
namespace {

namespace fs = std::filesystem;
using AudioMixer::MixerError;
using fixtures::piece;
using test::MediaFixtures;

constexpr int rate = 48000;
using Kind = MixerError::Kind;

// One channel of interleaved stereo.
std::vector<float> channel(const std::vector<float>& interleaved, int which = 0)
{
    std::vector<float> out;
    for (std::size_t i = std::size_t(which); i < interleaved.size(); i += 2)
        out.push_back(interleaved[i]);
    return out;
}

std::vector<float> slice(const std::vector<float>& mono, double fromSeconds, double toSeconds)
{
    const auto from = std::min(mono.size(), std::size_t(std::llround(fromSeconds * rate)));
    const auto to = std::min(mono.size(), std::size_t(std::llround(toSeconds * rate)));
    return {mono.begin() + std::ptrdiff_t(from), mono.begin() + std::ptrdiff_t(to)};
}

double peakOf(const std::vector<float>& x)
{
    double peak = 0;
    for (float v : x)
        peak = std::max(peak, double(std::abs(v)));
    return peak;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Amplitude of one frequency in a stretch, by projection on its sine and cosine.
double amplitudeAt(const std::vector<float>& mono, double frequency)
{
    double c = 0, s = 0;
    for (std::size_t n = 0; n < mono.size(); ++n) {
        const double phase = 2 * M_PI * frequency * double(n) / rate;
        c += mono[n] * std::cos(phase);
        s += mono[n] * std::sin(phase);
    }
    return 2 * std::hypot(c, s) / double(std::max<std::size_t>(mono.size(), 1));
}

// Where a burst of sound sits: the centre of its energy, from 0.05 s before it rises above the threshold
// to 0.1 s after.
double centreOfBurst(const std::vector<float>& mono, double onset)
{
    double energy = 0, moment = 0;
    const auto from = std::size_t(std::max(0.0, onset - 0.05) * rate);
    for (std::size_t n = from; n < mono.size() && n < std::size_t((onset + 0.1) * rate); ++n) {
        energy += double(mono[n]) * mono[n];
        moment += double(mono[n]) * mono[n] * double(n) / rate;
    }
    return energy > 0 ? moment / energy : onset;
}

// Times where the sound rises above the threshold after at least 0.1 s below it.
std::vector<double> onsets(const std::vector<float>& mono, float threshold)
{
    std::vector<double> times;
    std::int64_t lastLoud = -rate;
    for (std::size_t n = 0; n < mono.size(); ++n) {
        if (std::abs(mono[n]) < threshold)
            continue;
        if (std::int64_t(n) - lastLoud > rate / 10)
            times.push_back(double(n) / rate);
        lastLoud = std::int64_t(n);
    }
    return times;
}

std::vector<float> decode(const fs::path& file)
{
    AudioReadOptions options;
    options.open.allowedDemuxers = audioFileDemuxers();
    auto reader = AudioSampleReader::open(file, options);
    EXPECT_TRUE(reader) << file;
    std::vector<float> samples;
    while (reader) {
        auto run = reader->readNext();
        if (!run || !*run)
            break;
        samples.insert(samples.end(), (*run)->samples.begin(), (*run)->samples.end());
    }
    return samples;
}

std::expected<std::vector<float>, MixerError> render(const RecordingProject& project, const fs::path& package,
                                                     const TimelineMapper& mapper, AudioMixer::MixOptions options = {})
{
    auto mixdown = AudioMixdown::prepare(project, package, mapper, options);
    if (!mixdown)
        return std::unexpected(mixdown.error());
    std::vector<float> all;
    std::vector<float> block(4000 * 2);
    for (;;) {
        auto frames = mixdown->render(block);
        if (!frames)
            return std::unexpected(frames.error());
        if (*frames == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + std::ptrdiff_t(*frames * 2));
    }
    EXPECT_EQ(std::int64_t(all.size() / 2), mixdown->frameCount());
    return all;
}

AudioTrack audioTrack(std::string mediaPath, AudioTrackKind kind, AudioTrackRole role, AudioTimeBase timeBase,
                      std::vector<AudioClip> clips = {})
{
    AudioTrack t;
    t.id = Uuid::random();
    t.kind = kind;
    t.role = role;
    t.timeBase = timeBase;
    t.mediaPath = std::move(mediaPath);
    t.clips = std::move(clips);
    return t;
}

RecordingProject projectOf(std::vector<AudioTrack> tracks, double sourceEnd, std::vector<ClipSegment> segments = {})
{
    RecordingProject project;
    project.trimRange = TrimRange{0, sourceEnd};
    project.audioTracks = std::move(tracks);
    project.clipSegments = std::move(segments);
    return project;
}

TimelineMapper mapperOf(const RecordingProject& project)
{
    return TimelineMapper(project.clipSegments, project.trimRange.start, project.trimRange.end);
}

// A 6 s mono float WAV, silent but for 40 ms bursts of 1 kHz starting at 0.5, 1.5, ... 5.5 s.
fs::path markers(MediaFixtures& media)
{
    return media.make("markers.wav", {"-f", "lavfi", "-i",
                                      "aevalsrc=0.5*sin(2*PI*1000*t)*lt(mod(t-0.5\\,1)\\,0.04)*gte(t\\,0.5):s=48000:d=6",
                                      "-c:a", "pcm_f32le"});
}

TEST(AudioMixer, CapturedSoundKeepsInStepWithThePiecesAcrossGapsAndSpeed)
{
    MediaFixtures media;
    ASSERT_FALSE(markers(media).empty());
    const AudioTrack system =
        audioTrack("markers.wav", AudioTrackKind::system, AudioTrackRole::program, AudioTimeBase::sourceLocked);
    struct Case {
        std::string name;
        std::vector<ClipSegment> segments;
        std::vector<double> expectedCentres;
        double tolerance;
    };
    const Case cases[] = {
        // Source 0-2 at 0-2, a silent gap, source 2-6 at 3-7.
        {"a gap", {piece(1, 0, 2, 0.0), piece(2, 2, 6, 3.0)}, {0.52, 1.52, 3.52, 4.52, 5.52, 6.52}, 0.0005},
        // Stretching keeps the pitch by moving short windows of sound, so a burst lands within a few
        // milliseconds of its place.
        {"speed 2", {piece(1, 0, 6, 0.0, 2)}, {0.26, 0.76, 1.26, 1.76, 2.26, 2.76}, 0.012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = projectOf({system}, 6, c.segments);
        const auto mapper = mapperOf(project);
        const auto mixed = render(project, media.folder(), mapper);
        ASSERT_TRUE(mixed) << mixed.error().description();
        const auto left = channel(*mixed);
        EXPECT_NEAR(double(left.size()) / rate, mapper.timelineDuration(), 1.0 / rate);
        const auto found = onsets(left, 0.05f);
        ASSERT_EQ(found.size(), c.expectedCentres.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(centreOfBurst(left, found[i]), c.expectedCentres[i], c.tolerance) << i;
        // A mono file sounds in both channels at its own level.
        EXPECT_NEAR(peakOf(left), 0.5, 0.05);
        EXPECT_NEAR(peakOf(channel(*mixed, 1)), peakOf(left), 1e-6);
        if (c.name == "a gap") {
            EXPECT_EQ(peakOf(slice(left, 2.0, 3.0)), 0.0);
        }
    }
}

TEST(AudioMixer, LoopedImportedSoundRepeatsTheFileFromItsFirstSample)
{
    MediaFixtures media;
    // AAC, whose encoder priming and last-frame padding must not get into the loop.
    const auto noise = media.make("noise.m4a", {"-f", "lavfi", "-i", "anoisesrc=d=4:c=pink:a=0.3:r=48000:s=7", "-c:a",
                                                "aac", "-b:a", "192k"});
    ASSERT_FALSE(noise.empty());
    AudioClip loop;
    loop.id = Uuid::random();
    loop.timelineEnd = 10;
    loop.loops = true;
    const auto project = projectOf({audioTrack("noise.m4a", AudioTrackKind::imported, AudioTrackRole::program,
                                               AudioTimeBase::outputLocked, {loop})},
                                   10);
    const auto mixed = render(project, media.folder(), mapperOf(project));
    ASSERT_TRUE(mixed) << mixed.error().description();
    const auto file = channel(decode(noise));
    const auto left = channel(*mixed);
    EXPECT_GT(correlation(slice(left, 0, 4), slice(file, 0, 4)), 0.99);
    EXPECT_GT(correlation(slice(left, 4, 8), slice(file, 0, 4)), 0.99);
    EXPECT_GT(correlation(slice(left, 8, 10), slice(file, 0, 2)), 0.99);
}

TEST(AudioMixer, MusicIsLoweredWhileTheVoiceSpeaks)
{
    MediaFixtures media;
    // A voice (300 Hz) speaking during 1-2 s and 4-5 s, and music (1 kHz) all along.
    ASSERT_FALSE(media.make("voice.wav", {"-f", "lavfi", "-i",
                                          "aevalsrc=0.3*sin(2*PI*300*t)*(between(t\\,1\\,2)+between(t\\,4\\,5)):s=48000:d=8",
                                          "-c:a", "pcm_f32le"})
                     .empty());
    ASSERT_FALSE(media.make("music.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*1000*t):s=48000:d=8", "-c:a",
                                          "pcm_f32le"})
                     .empty());
    auto project = projectOf({audioTrack("voice.wav", AudioTrackKind::microphone, AudioTrackRole::voice,
                                         AudioTimeBase::sourceLocked),
                              audioTrack("music.wav", AudioTrackKind::library, AudioTrackRole::music,
                                         AudioTimeBase::outputLocked)},
                             8);
    project.audioDuckingSettings.reductionDB = -12;
    project.audioDuckingSettings.attack = 0;
    const auto mixed = render(project, media.folder(), mapperOf(project));
    ASSERT_TRUE(mixed) << mixed.error().description();
    const auto left = channel(*mixed);

    const double during = amplitudeAt(slice(left, 1.1, 1.9), 1000);
    const double outside = amplitudeAt(slice(left, 6.5, 7.5), 1000);
    EXPECT_NEAR(outside, 0.5, 0.01);
    EXPECT_NEAR(during / outside, 0.251, 0.02);
    // The voice itself is never lowered.
    EXPECT_NEAR(amplitudeAt(slice(left, 1.1, 1.9), 300), 0.3, 0.01);
}

// A project whose only sounds are the clicks of left clicks at the source times.
RecordingProject clickProject(const fs::path& package, std::optional<double> volume, std::vector<double> clicks = {1.0})
{
    RecordingProject project = projectOf({}, 3);
    project.cursor.clickSoundOption = ClickSoundOption::classic;
    project.cursor.clickSoundVolume = volume;
    project.media.cursorEvents = std::string(cursorEventsFileName);
    std::vector<CursorEvent> events;
    CursorEvent move;
    move.timestamp = 0.5;
    events.push_back(move);
    for (const double time : clicks) {
        CursorEvent click;
        click.timestamp = time;
        click.event = CursorEventKind::leftClick;
        events.push_back(click);
    }
    fs::remove(package / cursorEventsFileName);
    EXPECT_TRUE(writeCursorEventsFile(package / cursorEventsFileName, events));
    return project;
}

TEST(AudioMixer, ClicksSoundAtTheirTimeAndVolume)
{
    MediaFixtures media;
    const auto clickFile = ClickSoundPlayer::soundURL(ClickSoundOption::classic);
    ASSERT_TRUE(clickFile);
    const auto sound = channel(decode(*clickFile));
    ASSERT_FALSE(sound.empty());

    struct Case {
        std::string name;
        std::optional<double> volume;
        std::vector<double> clicks;
        double heard;
    };
    const Case cases[] = {
        {"volume unset", std::nullopt, {1.0}, 0.8},
        {"volume set", 0.3, {1.0}, 0.3},
        // Closer together than the sound lasts: each plays whole, over the others.
        {"overlapping clicks", 0.3, {1.0, 1.03, 1.06}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = clickProject(media.folder(), c.volume, c.clicks);
        const auto mixed = render(project, media.folder(), mapperOf(project));
        ASSERT_TRUE(mixed) << mixed.error().description();
        const auto left = channel(*mixed);
        EXPECT_EQ(peakOf(slice(left, 0, 1.0)), 0.0);
        std::vector<double> expected(left.size(), 0.0);
        for (const double time : c.clicks) {
            const auto at = std::size_t(std::llround(time * rate));
            for (std::size_t i = 0; i < sound.size() && at + i < expected.size(); ++i)
                expected[at + i] += c.heard * sound[i];
        }
        double largestDifference = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            largestDifference = std::max(largestDifference, std::abs(double(left[i]) - expected[i]));
        EXPECT_LT(largestDifference, 1e-6);
    }

    // Through the encoder and back: the click is where the timeline put it, priming and all.
    const auto project = clickProject(media.folder(), std::nullopt);
    const auto file = media.folder() / "audio.m4a";
    const auto mixed = AudioMixer::mix(project, media.folder(), mapperOf(project), file);
    ASSERT_TRUE(mixed) << mixed.error().description();
    const float threshold = float(0.8 * peakOf(sound) / 4);
    const auto inFile = onsets(sound, float(peakOf(sound) / 4));
    const auto decoded = onsets(channel(decode(file)), threshold);
    ASSERT_EQ(inFile.size(), 1u);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_NEAR(decoded[0] - inFile[0], 1.000, 0.003);
}

// A resource folder holding the key-sound pack "brown": two general sounds and two sounds of the
// key A; the folder of Space is empty.
fs::path keySoundResources(MediaFixtures& media)
{
    const fs::path pack = media.folder() / "resources/KeySounds/brown";
    fs::create_directories(pack / "keys/A");
    fs::create_directories(pack / "keys/Space");
    const auto tone = [&](const std::string& name, int frequency, double seconds) {
        media.make(name, {"-f", "lavfi", "-i",
                          QStringLiteral("sine=frequency=%1:sample_rate=48000:d=%2").arg(frequency).arg(seconds),
                          "-c:a", "pcm_s16le"});
    };
    tone("resources/KeySounds/brown/key-1.wav", 1000, 0.05);
    tone("resources/KeySounds/brown/key-2.wav", 2000, 0.05);
    tone("resources/KeySounds/brown/keys/A/a-1.wav", 3000, 0.08);
    tone("resources/KeySounds/brown/keys/A/a-2.wav", 4000, 0.05);
    return media.folder() / "resources";
}

TEST(AudioMixer, KeyPressesTakeTheirKeysSoundOrTheGeneralSoundsInTurn)
{
    MediaFixtures media;
    const std::vector<fs::path> roots{keySoundResources(media)};
    RecordingProject project = projectOf({}, 20);
    project.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    project.media.keyboardEvents = std::string(keyboardEventsFileName);
    // Key sounds are muted over source 0-10 and at half volume over 10-20.
    project.keySoundSegments = {piece(1, 0, 10, std::nullopt), piece(2, 10, 20, std::nullopt)};
    project.keySoundSegments[0].keySoundIsMuted = true;
    project.keySoundSegments[1].keySoundVolume = 0.5;

    std::vector<KeyboardEvent> presses;
    const char* labels[] = {"Q", "A", "F5", "Space", "A", "Return", "A"};
    double at = 9;
    for (const char* label : labels) {
        KeyboardEvent press;
        press.id = Uuid::random();
        press.timestamp = at;
        press.keyLabel = label;
        presses.push_back(press);
        at += 1;
    }
    ASSERT_TRUE(writeKeyboardEventsFile(media.folder() / keyboardEventsFileName, presses));

    const auto placed = AudioMixer::addKeySoundTracks(project, media.folder(), mapperOf(project), AudioMixer::exportFormat,
                                                      roots);
    // The press at 9 s lies in the muted piece.
    const std::vector<std::string> expected{"a-1.wav", "key-1.wav", "key-2.wav", "a-1.wav", "key-1.wav", "a-1.wav"};
    ASSERT_EQ(placed.size(), expected.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].sound->file.filename(), expected[i]) << i;
        EXPECT_DOUBLE_EQ(placed[i].timelineTime, 10.0 + double(i)) << i;
        EXPECT_EQ(placed[i].volume, 0.5f) << i;
    }

    // Without a general sound that can be read the pack is silent, category sounds or not.
    for (const char* name : {"key-1.wav", "key-2.wav"}) {
        fs::remove(roots[0] / "KeySounds/brown" / name);
        std::ofstream(roots[0] / "KeySounds/brown" / name) << "not a sound";
    }
    EXPECT_TRUE(AudioMixer::addKeySoundTracks(project, media.folder(), mapperOf(project), AudioMixer::exportFormat, roots)
                    .empty());
}

TEST(AudioMixer, NothingAudibleIsNoAudioTracks)
{
    MediaFixtures media;
    ASSERT_FALSE(markers(media).empty());
    std::ofstream(media.folder() / "notes.m4a") << "not sound";
    // 30 s of sound whose header still says so once all but its first 1.2 s are cut off.
    const fs::path whole = media.make("long.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=30:sample_rate=44100",
                                                   "-c:a", "libmp3lame", "-b:a", "32k"});
    ASSERT_FALSE(media.cutShort(whole, "cut.mp3", 4900.0 / double(fs::file_size(whole))).empty());
    const auto trackOf = [](const std::string& path) {
        return audioTrack(path, AudioTrackKind::imported, AudioTrackRole::program, AudioTimeBase::outputLocked);
    };
    RecordingProject clicksWithoutEvents = projectOf({}, 6);
    clicksWithoutEvents.cursor.clickSoundOption = ClickSoundOption::classic;

    struct Case {
        std::string name;
        RecordingProject project;
        bool mixes;
    };
    const Case cases[] = {
        {"no tracks and no sounds", projectOf({}, 6), false},
        {"the only file is missing", projectOf({trackOf("gone.wav")}, 6), false},
        {"the only file is not sound", projectOf({trackOf("notes.m4a")}, 6), false},
        {"a file outside the package", projectOf({trackOf("../markers.wav")}, 6), false},
        {"clicks asked for without pointer events", clicksWithoutEvents, false},
        {"a missing file beside a good one", projectOf({trackOf("gone.wav"), trackOf("markers.wav")}, 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mixed = render(c.project, media.folder(), mapperOf(c.project));
        if (c.mixes) {
            ASSERT_TRUE(mixed) << mixed.error().description();
            EXPECT_NEAR(peakOf(*mixed), 0.5, 0.05);
        } else {
            ASSERT_FALSE(mixed);
            EXPECT_EQ(mixed.error().kind, Kind::noAudioTracks);
        }
    }
}

// Loud sums go through the live output's limiter: held within [-1, 1] but not clipped, so two tones
// that add up past full scale still sound as a tone.
TEST(AudioMixer, ALoudSumIsLimitedNotClipped)
{
    MediaFixtures media;
    ASSERT_FALSE(media.make("loud.wav", {"-f", "lavfi", "-i", "aevalsrc=0.8*sin(2*PI*440*t):s=48000:d=2", "-c:a",
                                         "pcm_f32le"})
                     .empty());
    const auto track = [] {
        return audioTrack("loud.wav", AudioTrackKind::system, AudioTrackRole::program, AudioTimeBase::sourceLocked);
    };
    const RecordingProject project = projectOf({track(), track()}, 2);
    const auto mixed = render(project, media.folder(), mapperOf(project));
    ASSERT_TRUE(mixed) << mixed.error().description();
    const std::vector<float> left = slice(channel(*mixed), 0.2, 1.8);
    EXPECT_LE(peakOf(left), 1.0);
    EXPECT_GT(peakOf(left), 0.95);
    const auto atTheCeiling = std::ranges::count_if(left, [](float x) { return std::abs(x) > 0.999f; });
    // Clipping holds 57 % of a tone at 1.6 times full scale at the ceiling; the limiter only the few
    // samples around each crest.
    EXPECT_LT(double(atTheCeiling), 0.25 * double(left.size())) << "flattened tops: the sum was clipped";
}

// A track whose file can't be read is left out, and the mix says which and why; a muted one is not
// worth a word. One that stops reading part way fails the mix, which would lack its sound, naming it.
TEST(AudioMixer, TracksThatCantBeReadAreNamedWithTheirReason)
{
    MediaFixtures media;
    ASSERT_FALSE(markers(media).empty());
    std::ofstream(media.folder() / "notes.m4a") << "not sound";
    // 30 s of sound whose header still says so once all but its first 1.2 s are cut off.
    const fs::path whole = media.make("long.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=30:sample_rate=44100",
                                                   "-c:a", "libmp3lame", "-b:a", "32k"});
    ASSERT_FALSE(media.cutShort(whole, "cut.mp3", 4900.0 / double(fs::file_size(whole))).empty());
    const auto trackOf = [](const std::string& path, const std::string& name = {}, bool muted = false) {
        AudioTrack track =
            audioTrack(path, AudioTrackKind::microphone, AudioTrackRole::voice, AudioTimeBase::sourceLocked);
        track.name = name;
        track.isMuted = muted;
        return track;
    };
    struct Case {
        std::string name;
        std::vector<AudioTrack> tracks;
        bool mixes;
        std::vector<std::string> leftOut; // names
        std::string reason = {};          // of the one left out, where it matters
        Kind failure = Kind::noAudioTracks;
    };
    const Case cases[] = {
        {"a missing file beside a good one", {trackOf("gone.wav", "Microphone"), trackOf("markers.wav")}, true, {"Microphone"}},
        {"a file that isn't sound, unnamed", {trackOf("markers.wav"), trackOf("notes.m4a")}, true, {"notes.m4a"}},
        {"the only file is damaged", {trackOf("notes.m4a", "System Audio")}, false, {"System Audio"}},
        {"a name leading out of the package", {trackOf("../x.wav", "Imported")}, false, {"Imported"}},
        {"a muted missing track", {trackOf("gone.wav", "Muted", true), trackOf("markers.wav")}, true, {}},
        {"a file whose sound ends before its stated length", {trackOf("markers.wav"), trackOf("cut.mp3")}, false, {"cut.mp3"},
         "Its file's sound ends at 1.2 s.", Kind::trackFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingProject project = projectOf(c.tracks, 6);
        const fs::path file = media.folder() / "mix.m4a";
        fs::remove(file);
        const auto mixed = AudioMixer::mix(project, media.folder(), mapperOf(project), file);
        const std::vector<LeftOutAudioTrack> leftOut =
            mixed ? mixed->leftOutTracks : mixed.error().leftOutTracks;
        EXPECT_EQ(mixed.has_value(), c.mixes);
        if (!mixed) {
            EXPECT_EQ(mixed.error().kind, c.failure);
            EXPECT_FALSE(fs::exists(file));
        }
        ASSERT_EQ(leftOut.size(), c.leftOut.size());
        for (std::size_t i = 0; i < leftOut.size(); ++i) {
            EXPECT_EQ(leftOut[i].name, c.leftOut[i]);
            EXPECT_FALSE(leftOut[i].reason.empty());
            const auto track = std::ranges::find_if(c.tracks, [&](const AudioTrack& t) { return t.id == leftOut[i].trackID; });
            EXPECT_NE(track, c.tracks.end());
        }
        if (!c.reason.empty()) {
            EXPECT_EQ(leftOut.front().reason, c.reason);
        }
    }
}

// What ffprobe says of a file: "codec_name=aac", "duration=2.000000", "TAG:major_brand=M4A " lines.
QString probeText(const fs::path& file)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration:format_tags=major_brand",
                              "-of", "default=noprint_wrappers=1", QString::fromStdString(file.string())});
    EXPECT_TRUE(ffprobe.waitForFinished(60000));
    return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

// A recording `recorded` seconds long whose one captured track is a 440 Hz tone file of `seconds`.
RecordingProject toneProject(MediaFixtures& media, double seconds, int sampleRate, double recorded, AudioTrackRole role)
{
    EXPECT_FALSE(media.make("tone.wav", {"-f", "lavfi", "-i",
                                         QStringLiteral("sine=frequency=440:sample_rate=%1:d=%2").arg(sampleRate).arg(seconds),
                                         "-c:a", "pcm_s16le"})
                     .empty());
    return projectOf({audioTrack("tone.wav", AudioTrackKind::system, role, AudioTimeBase::sourceLocked)}, recorded);
}

TEST(AudioMixer, WritesOneAacTrackInAnM4aAsLongAsTheTimeline)
{
    MediaFixtures media;
    const auto project = toneProject(media, 3, 44100, 2, AudioTrackRole::program);
    const auto file = media.folder() / "audio.m4a";
    std::vector<double> progress;
    AudioMixer::MixOptions options;
    options.progress = [&](double share) { progress.push_back(share); };
    const auto mixed = AudioMixer::mix(project, media.folder(), mapperOf(project), file, options);
    ASSERT_TRUE(mixed) << mixed.error().description();

    const QString probe = probeText(file);
    EXPECT_EQ(probe.count("codec_type=audio"), 1) << probe.toStdString();
    EXPECT_EQ(probe.count("codec_type="), 1) << probe.toStdString();
    EXPECT_TRUE(probe.contains("codec_name=aac")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("TAG:major_brand=M4A ")) << probe.toStdString();
    const auto duration = QRegularExpression("duration=([0-9.]+)").match(probe).captured(1).toDouble();
    EXPECT_NEAR(duration, 2.0, 0.05);

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST(AudioMixer, CancellingEndsTheMixAsCancelledAndLeavesNoFile)
{
    MediaFixtures media;
    const auto project = toneProject(media, 60, 48000, 60, AudioTrackRole::voice);
    const auto mapper = mapperOf(project);

    std::stop_source beforeStart;
    beforeStart.request_stop();
    AudioMixer::MixOptions options;
    options.stopToken = beforeStart.get_token();
    EXPECT_EQ(AudioMixer::mix(project, media.folder(), mapper, media.folder() / "a.m4a", options).error().kind,
              Kind::cancelled);

    // Stopped while encoding, a third of the way through.
    std::stop_source whileEncoding;
    options.stopToken = whileEncoding.get_token();
    options.progress = [&](double share) {
        if (share > 0.3)
            whileEncoding.request_stop();
    };
    const auto file = media.folder() / "b.m4a";
    const auto stopped = AudioMixer::mix(project, media.folder(), mapper, file, options);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, Kind::cancelled);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(media.folder() / "a.m4a"));
}

TEST(AudioMixer, AFailedWriteIsAnExportFailureWithItsReason)
{
    MediaFixtures media;
    ASSERT_FALSE(markers(media).empty());
    const auto project = projectOf({audioTrack("markers.wav", AudioTrackKind::system, AudioTrackRole::program,
                                               AudioTimeBase::sourceLocked)},
                                   6);
    const auto mapper = mapperOf(project);

    const auto taken = media.folder() / "taken.m4a";
    std::ofstream(taken) << "keep me";
    const auto refused = AudioMixer::mix(project, media.folder(), mapper, taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::exportFailed);
    EXPECT_NE(refused.error().message.find("exists"), std::string::npos) << refused.error().message;
    EXPECT_EQ(fs::file_size(taken), 7u);

    // A disk that fills part way.
    const auto full = media.folder() / "full.m4a";
    EXPECT_TRUE(test::passesWithFileSizeLimit(1000, [&] {
        const auto result = AudioMixer::mix(project, media.folder(), mapper, full);
        return !result && result.error().kind == Kind::exportFailed && !fs::exists(full);
    }));

    struct Case {
        AudioFileWriteError error;
        MixerError expected;
    };
    const Case cases[] = {
        {{AudioFileWriteError::Kind::cannotEncode, "no AAC"}, {Kind::exportFailed, "Could not create audio export session"}},
        {{AudioFileWriteError::Kind::writeFailed, ""}, {Kind::exportFailed, "audio export failed"}},
        {{AudioFileWriteError::Kind::stopped, ""}, {Kind::cancelled, ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioMixer::exportError(c.error), c.expected) << c.expected.message;
}

} // namespace
} // namespace pal::audio_mixer_test
