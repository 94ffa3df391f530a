#include "platform/audio/AudioOutput.h"
#include "platform/audio/PulseAudioOutput.h"
#include "platform/media/MediaClock.h"
#include "support/SpawnedProgram.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <semaphore>
#include <thread>

namespace pal {
namespace {

// Right is the left inverted unless `same` asks for both channels alike (a mono monitor hears L + R).
std::shared_ptr<SoundClip> sine(double frequency, double seconds, float amplitude, bool same = false)
{
    auto clip = std::make_shared<SoundClip>();
    const auto frames = std::size_t(seconds * audioOutputSampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = amplitude * float(std::sin(2 * M_PI * frequency * double(i) / audioOutputSampleRate));
        clip->samples.push_back(v);
        clip->samples.push_back(same ? v : -v);
    }
    return clip;
}

std::vector<float> pull(AudioOutput& output, std::size_t frames)
{
    std::vector<float> mix(frames * audioOutputChannels);
    // In blocks, as the sound server asks for them.
    for (std::size_t at = 0; at < frames; at += 256)
        output.pull(mix.data() + at * audioOutputChannels, std::min<std::size_t>(256, frames - at));
    return mix;
}

// What the null sink plays, mono, read in pieces of 5 ms; null (and the error) when it can't be opened.
pa_simple* openMonitor(int& error)
{
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, 1};
    pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                              std::uint32_t(pa_usec_to_bytes(5000, &sampleFormat))};
    return pa_simple_new(nullptr, "pallastrome-test", PA_STREAM_RECORD, "pallastrome_null.monitor", "monitor",
                         &sampleFormat, nullptr, &attributes, &error);
}

// An idle null sink finishes its long idle block before it runs at the stream's latency.
void waitForTheMixToFlow(const AudioOutput& output)
{
    for (int i = 0; i < 500; ++i) {
        const auto before = output.framesRendered();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (output.framesRendered() - before >= audioOutputSampleRate / 100)
            break;
    }
}

TEST(AudioOutput, AVoiceIsMixedAtItsGainAndRestartsFromTheBeginning)
{
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    ASSERT_EQ(output->backend(), AudioOutput::Backend::nullManual);
    const auto clip = sine(440, 1.0, 0.9f);
    auto voice = output->makeVoice(clip);
    EXPECT_EQ(pull(*output, 100), std::vector<float>(200, 0.0f)) << "a voice is silent until played";
    voice->play(0.5f);
    const auto mix = pull(*output, audioOutputSampleRate + 100);
    double worst = 0;
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        worst = std::max(worst, double(std::abs(mix[i] - 0.5f * clip->samples[i])));
    EXPECT_LT(worst, 1e-6);
    for (std::size_t i = clip->samples.size(); i < mix.size(); ++i)
        ASSERT_EQ(mix[i], 0.0f);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(output->framesRendered(), audioOutputSampleRate + 200);

    voice->play(1.0f);
    pull(*output, 1000);
    voice->play(1.0f); // while still sounding: from the start again
    const auto again = pull(*output, 10);
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_FLOAT_EQ(again[i], clip->samples[i]);
    output->removeSource(voice.get());
    EXPECT_EQ(pull(*output, 10), std::vector<float>(20, 0.0f));
}

TEST(AudioOutput, OverlappingVoicesNeverLeaveTheRange)
{
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    std::vector<std::shared_ptr<AudioVoice>> voices;
    for (int i = 0; i < 4; ++i) {
        voices.push_back(output->makeVoice(sine(220, 0.2, 1.0f)));
        voices.back()->play(1.0f);
    }
    const auto loud = pull(*output, audioOutputSampleRate / 5);
    float peak = 0;
    for (const float v : loud)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.9f);
    // Once the sum is quiet again the limiter lets go: a lone quiet voice comes through unchanged.
    pull(*output, audioOutputSampleRate);
    const auto quiet = sine(220, 0.05, 0.25f);
    output->makeVoice(quiet)->play(1.0f);
    const auto after = pull(*output, quiet->frames());
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR(after[i], quiet->samples[i], 1e-4);
}

// A source that can hold the mix inside itself until told to go on, and notes where it was let go.
class HeldSource final : public AudioSource {
public:
    explicit HeldSource(std::atomic<std::thread::id>& releasedOn)
        : m_releasedOn(releasedOn)
    {
    }
    ~HeldSource() override { m_releasedOn = std::this_thread::get_id(); }

    std::binary_semaphore entered{0};
    std::binary_semaphore goOn{0};

    void mixInto(float*, std::size_t, const MixTiming&) override
    {
        entered.release();
        goOn.acquire();
    }

private:
    std::atomic<std::thread::id>& m_releasedOn;
};

// Taking a source out while the mix is inside it: the mix finishes with it, and the source is let go
// on the caller's side later, never by the real-time mixing thread.
TEST(AudioOutput, ASourceTakenOutDuringTheMixIsNeverLetGoOnTheMixingThread)
{
    std::atomic<std::thread::id> releasedOn;
    auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    auto held = std::make_shared<HeldSource>(releasedOn);
    output->addSource(held);
    std::thread::id mixingThread;
    std::thread mixer([&] {
        mixingThread = std::this_thread::get_id();
        std::vector<float> block(64 * audioOutputChannels);
        output->pull(block.data(), 64);
    });
    held->entered.acquire();
    output->removeSource(held.get());
    auto& goOn = held->goOn;
    held.reset(); // the output's lists hold the last reference now
    goOn.release();
    mixer.join();
    EXPECT_NE(releasedOn.load(), mixingThread);

    output->addSource(std::make_shared<HeldSource>(releasedOn)); // writers free what the mix let go of
    EXPECT_EQ(releasedOn.load(), std::this_thread::get_id());
}

// Sources coming and going on other threads while the mix runs: the mix reads only lists that are
// alive (a list freed under it shows here, or in a sanitiser build), each holding whole sources.
TEST(AudioOutput, EveryMixSeesAWholeSourceListWhileSourcesComeAndGo)
{
    class Constant final : public AudioSource {
    public:
        void mixInto(float* mix, std::size_t frames, const MixTiming&) override
        {
            for (std::size_t i = 0; i < frames * audioOutputChannels; ++i)
                mix[i] += 1.0f / 64;
        }
    };
    auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    std::atomic<bool> stop = false;
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            while (!stop) {
                std::vector<std::shared_ptr<Constant>> mine(3);
                for (auto& source : mine)
                    output->addSource(source = std::make_shared<Constant>());
                for (auto& source : mine)
                    output->removeSource(source.get());
            }
        });
    std::vector<float> block(32 * audioOutputChannels);
    for (int i = 0; i < 20000; ++i) {
        output->pull(block.data(), 32);
        const float sources = block[0] * 64;
        ASSERT_LE(sources, 6.0f);
        ASSERT_EQ(sources, std::round(sources));
    }
    stop = true;
    for (auto& writer : writers)
        writer.join();
}

TEST(AudioOutput, SoundFilesDecodeOnceIntoClips)
{
    QTemporaryDir dir;
    const auto wav = dir.filePath("click.wav");
    ASSERT_EQ(test::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=0.25",
                                          "-ar", "44100", "-ac", "1", wav})
                  .exitCode,
              0);
    const auto clip = loadSoundClip(wav.toStdString());
    ASSERT_TRUE(clip.has_value()) << clip.error();
    EXPECT_NEAR(double((*clip)->frames()), 0.25 * audioOutputSampleRate, 64);
    std::ofstream(dir.filePath("text.wav").toStdString()) << "not a sound";
    EXPECT_FALSE(loadSoundClip(dir.filePath("text.wav").toStdString()).has_value());
    EXPECT_FALSE(loadSoundClip(dir.filePath("missing.wav").toStdString()).has_value());
}

TEST(AudioOutput, AClickPlayedOnTheSoundServerIsHeardOnItsMonitor)
{
    const auto output = AudioOutput::create(AudioOutput::Backend::pulseAudio);
    ASSERT_EQ(output->backend(), AudioOutput::Backend::pulseAudio);

    // Listen to what the null sink plays.
    int error = 0;
    pa_simple* monitor = openMonitor(error);
    ASSERT_NE(monitor, nullptr) << pa_strerror(error);

    waitForTheMixToFlow(*output);

    // Read the monitor in 10 ms pieces, noting when each arrives, until the click shows up. Only the
    // sound read once play() has been called counts against the limit: the test's own thread may be
    // held up for a while before it gets there.
    auto voice = output->makeVoice(sine(1000, 0.05, 0.8f, true));
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::duration> heardAfter;
    std::atomic<bool> playing = false;
    Clock::time_point playedAt;
    std::thread listener([&] {
        std::vector<float> piece(audioOutputSampleRate / 100);
        for (int readWhilePlaying = 0; readWhilePlaying < 3000 && !heardAfter;) {
            if (pa_simple_read(monitor, piece.data(), piece.size() * sizeof(float), &error) < 0)
                return;
            if (!playing)
                continue;
            ++readWhilePlaying;
            if (std::ranges::any_of(piece, [](float v) { return std::abs(v) > 0.2f; }))
                heardAfter = Clock::now() - playedAt;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    playedAt = Clock::now();
    playing = true;
    voice->play(1.0f);
    listener.join();
    pa_simple_free(monitor);

    ASSERT_TRUE(heardAfter.has_value()) << "the click never reached the sink";
    std::printf("click heard on the monitor %.1f ms after play(); output latency %.1f ms\n",
                std::chrono::duration<double, std::milli>(*heardAfter).count(), 1000.0 * output->latencySeconds());
}

// Whether the sound server holds our stream corked, as its own listing says; none when it holds no
// stream of ours.
std::optional<bool> serverSaysCorked()
{
    const auto listing = test::runProgram("pactl", {"list", "sink-inputs"});
    if (listing.exitCode != 0)
        return std::nullopt;
    const auto ours = listing.output.find("Pallastrome sounds");
    if (ours == std::string::npos)
        return std::nullopt;
    // The stream's own block: from the header before its name to the next one.
    const auto begin = listing.output.rfind("Sink Input #", ours);
    const auto end = listing.output.find("Sink Input #", ours);
    const std::string block = listing.output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return block.find("Corked: yes") != std::string::npos;
}

bool waitUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Nothing to play for a second: the output mixes nothing more and lets its stream go (a corked stream
// would still keep the server's sink waking at its short latency), so a paused editor costs the server
// and the process nothing. A voice played then wakes it on a new stream, and is heard.
TEST(AudioOutput, AnIdleOutputRestsOnTheSoundServerAndWakesForTheNextSound)
{
    auto opened = PulseAudioOutput::open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto& output = **opened;
    auto voice = output.makeVoice(sine(1000, 0.05, 0.8f, true));
    waitForTheMixToFlow(output);
    voice->play(0.5f);
    ASSERT_TRUE(waitUntil([&] { return !voice->isPlaying(); }));

    ASSERT_TRUE(waitUntil([&] { return output.isResting(); }));
    ASSERT_TRUE(waitUntil([&] { return serverSaysCorked() == std::nullopt; })) << "the server still holds the stream";
    const auto rested = output.framesRendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(output.framesRendered(), rested) << "a resting output went on mixing";

    int error = 0;
    pa_simple* monitor = openMonitor(error);
    ASSERT_NE(monitor, nullptr) << pa_strerror(error);
    voice->play(1.0f);
    EXPECT_FALSE(output.isResting());
    bool heard = false;
    std::vector<float> piece(audioOutputSampleRate / 100);
    for (int i = 0; i < 500 && !heard; ++i) {
        ASSERT_GE(pa_simple_read(monitor, piece.data(), piece.size() * sizeof(float), &error), 0) << pa_strerror(error);
        heard = std::ranges::any_of(piece, [](float v) { return std::abs(v) > 0.2f; });
    }
    pa_simple_free(monitor);
    EXPECT_TRUE(heard) << "the voice played after the rest never reached the sink";
    EXPECT_GT(output.framesRendered(), rested);
    EXPECT_EQ(serverSaysCorked(), false);
}

// Without a sound server the output's own thread sleeps through the rest the same way, and a source
// added wakes it.
TEST(AudioOutput, TheSilentOutputRestsAndWakesToo)
{
    auto output = AudioOutput::create(AudioOutput::Backend::nullRealtime);
    auto voice = output->makeVoice(sine(1000, 0.05, 0.8f));
    ASSERT_TRUE(waitUntil([&] { return output->isResting(); }));
    const auto rested = output->framesRendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(output->framesRendered(), rested);
    voice->play(1.0f);
    ASSERT_TRUE(waitUntil([&] { return !voice->isPlaying(); }));
    EXPECT_GT(output->framesRendered(), rested);
}

// The server must keep the whole queue waiting ahead of the sink, so that a pause of the machine
// longer than the sink's block doesn't run the stream dry: right after each write the sound written
// waits the granted queue, and that queue outlasts a tenth of a second.
TEST(AudioOutput, TheSoundServerKeepsTheWholeQueueWaitingAfterEachWrite)
{
    auto opened = PulseAudioOutput::open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto& output = **opened;
    waitForTheMixToFlow(output);

    std::vector<double> afterWrite;
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        afterWrite.push_back(output.latencyAfterWriteSeconds());
    }
    std::ranges::sort(afterWrite);
    const double median = afterWrite[afterWrite.size() / 2];
    EXPECT_GE(output.queueSeconds(), 0.1);
    EXPECT_GE(median, 0.9 * output.queueSeconds()) << "granted queue " << output.queueSeconds() << " s";
    EXPECT_GE(median, 0.1);
}

class AlwaysSounding final : public AudioSource {
public:
    void mixInto(float*, std::size_t, const MixTiming&) override {}
};

// Run by exit() after the clock's static object is gone and before the output's is: the freed
// memory is taken and overwritten, as any later allocation would, then the mix must go on twice.
void overwriteFreedMemoryAndWaitForTheMix()
{
    static std::vector<void*> taken;
    for (const std::size_t size : {16, 24, 32, 40, 48, 64})
        for (int i = 0; i < 4; ++i) {
            void* block = std::malloc(size);
            taken.push_back(std::memset(block, 0xA5, malloc_usable_size(block)));
        }
    const AudioOutput& output = AudioOutput::shared();
    const std::int64_t before = output.framesRendered();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output.framesRendered() < before + 2 * audioOutputSampleRate / 100 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The program's sound output is made on first use and keeps mixing until the process ends, after
// main has returned and while the static objects made after it are destroyed (the players' clock
// is one). Nothing it reads may be among them.
TEST(AudioOutputAtExit, TheSharedOutputMixesOnWhileTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Static objects end in the reverse order of their making, each exit handler among them.
            AudioOutput& output = AudioOutput::shared();
            // Something that always sounds, so the output never rests.
            output.addSource(std::make_shared<AlwaysSounding>());
            std::atexit(overwriteFreedMemoryAndWaitForTheMix);
            (void)steadyMediaClock(); // first asked for by the editor's players, after the output
            waitForTheMixToFlow(output);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Clicks on the output's clock: one at every whole tenth of a second, each as loud as its number
// (modulo 8) says, so that a click heard in the wrong place can't pass for a neighbour. Optionally it
// holds the mixing thread once, long enough for the stream to run dry.
class ClockClicks final : public AudioSource {
public:
    static constexpr double period = 0.1;
    static constexpr double burstSeconds = 0.004;
    static float level(std::int64_t index) { return 0.1f * float(1 + (index % 8 + 8) % 8); }

    std::atomic<bool> stallOnce = false;

    void mixInto(float* mix, std::size_t frames, const MixTiming& timing) override
    {
        if (stallOnce.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (std::size_t i = 0; i < frames; ++i) {
            const double at = timing.heardAt + double(i) / audioOutputSampleRate;
            const double index = std::floor(at / period);
            const double into = at - index * period;
            if (into < burstSeconds) {
                const float v = level(std::int64_t(index)) * float(std::sin(2 * M_PI * 1000 * into));
                mix[2 * i] += v;
                mix[2 * i + 1] += v;
            }
        }
    }
};

// After the stream ran dry, the server drops what is written behind the moment it has reached; the
// next write must be placed knowing that, or everything in it is heard early.
TEST(AudioOutput, SoundPlacedOnTheClockStaysInPlaceAcrossAnUnderrun)
{
    auto opened = PulseAudioOutput::open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto& output = **opened;
    waitForTheMixToFlow(output);

    // The sink's monitor, left channel: its samples follow one another at the real rate, whatever
    // happens to the stream that plays into the sink or to this reader.
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, 2};
    pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                              std::uint32_t(pa_usec_to_bytes(10000, &sampleFormat))};
    int error = 0;
    pa_simple* monitor = pa_simple_new(nullptr, "pallastrome-test", PA_STREAM_RECORD, "pallastrome_null.monitor",
                                       "monitor", &sampleFormat, nullptr, &attributes, &error);
    ASSERT_NE(monitor, nullptr) << pa_strerror(error);

    auto clicks = std::make_shared<ClockClicks>();
    output.addSource(clicks);
    const auto underrunsBefore = output.underruns();
    std::vector<float> heard;
    std::vector<float> piece(audioOutputSampleRate / 100 * 2);
    for (int i = 0; i < 400; ++i) { // 4 s
        ASSERT_GE(pa_simple_read(monitor, piece.data(), piece.size() * sizeof(float), &error), 0) << pa_strerror(error);
        for (std::size_t k = 0; k < piece.size(); k += 2)
            heard.push_back(piece[k]);
        if (i == 150)
            clicks->stallOnce = true;
    }
    pa_simple_free(monitor);
    output.removeSource(clicks.get());
    ASSERT_GT(output.underruns(), underrunsBefore) << "the mixing thread was held, yet the stream never ran dry";

    // Each click's onset and loudness; the first one fixes where whole tenths fall in the recording.
    // The underrun cuts the sound at its edges, and a click cut there says nothing of where it was
    // placed (a sliver of it even reads as a quieter click): only whole bursts are judged.
    struct Click {
        std::size_t at;
        int code;
    };
    std::vector<Click> found;
    int cut = 0;
    const std::size_t burst = std::size_t(ClockClicks::burstSeconds * audioOutputSampleRate);
    for (std::size_t i = burst; i < heard.size(); ++i) {
        if (std::abs(heard[i]) < 0.03f)
            continue;
        float peak = 0;
        std::size_t last = i;
        for (std::size_t k = i; k < std::min(heard.size(), i + 2 * burst); ++k) {
            peak = std::max(peak, std::abs(heard[k]));
            if (std::abs(heard[k]) >= 0.03f)
                last = k;
        }
        // The quietest burst crosses the threshold within a few samples of its ends.
        if (last - i + 1 + audioOutputSampleRate / 2000 >= burst)
            found.push_back({i, int(std::lround(peak / 0.1f)) - 1});
        else
            ++cut;
        i = last + audioOutputSampleRate / 20;
    }
    ASSERT_GE(found.size(), 20u) << cut << " clicks were cut";
    const double periodFrames = ClockClicks::period * audioOutputSampleRate;
    const Click first = found.front();
    int misplaced = 0;
    for (const Click& click : found) {
        // The click with this loudness nearest to where it was heard, counted from the first.
        const double steps = (double(click.at) - double(first.at)) / periodFrames;
        const double cycles = std::round((steps - double(click.code - first.code)) / 8);
        const double expected = double(first.at) + (cycles * 8 + click.code - first.code) * periodFrames;
        const double offByMs = (double(click.at) - expected) / audioOutputSampleRate * 1000;
        if (std::abs(offByMs) > 30) {
            ++misplaced;
            ADD_FAILURE() << "click " << click.code << " heard " << offByMs << " ms off its moment, at "
                          << double(click.at) / audioOutputSampleRate << " s";
        }
    }
    EXPECT_EQ(misplaced, 0);
}

} // namespace
} // namespace pal
