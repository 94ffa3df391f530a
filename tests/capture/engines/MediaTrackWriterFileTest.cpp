// The writer end to end over the real encoder and muxer, checked with the ffprobe and ffmpeg tools.
#include "capture/engines/MediaTrackWriter.h"

#include "platform/media/AudioSampleReader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <future>
#include <iterator>
#include <numbers>
#include <thread>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pal::media_track_writer_file_test {
namespace {

using namespace std::chrono_literals;

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;
constexpr int framesPerSecond = 30;
constexpr int sampleRate = 48000;
constexpr int chunkFrames = 1024;

QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60'000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QJsonObject probe(const std::filesystem::path& file)
{
    const QByteArray json = runTool("ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                                "stream=codec_name,profile,width,height,nb_read_packets,sample_rate,channels,"
                                                "bit_rate,start_time:format=duration",
                                                "-of", "json", QString::fromStdString(file.string())});
    return QJsonDocument::fromJson(json).object();
}

double probedDuration(const std::filesystem::path& file)
{
    return probe(file)["format"].toObject()["duration"].toString().toDouble();
}

// Every packet's time and whether it is a key frame, in presentation order.
std::vector<std::pair<double, bool>> videoPackets(const std::filesystem::path& file)
{
    const QByteArray csv = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags",
                                               "-of", "csv=p=0", QString::fromStdString(file.string())});
    std::vector<std::pair<double, bool>> packets;
    for (const QByteArray& line : csv.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2)
            packets.emplace_back(fields[0].toDouble(), fields[1].contains('K'));
    }
    std::sort(packets.begin(), packets.end());
    return packets;
}

// Decodes the whole file; the count of decoded video frames, or -1 when decoding fails.
int decodedVideoFrames(const std::filesystem::path& file)
{
    int exitCode = 0;
    const QByteArray out = runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                               "stream=nb_read_frames", "-of", "csv=p=0", QString::fromStdString(file.string())},
                                   &exitCode);
    return exitCode == 0 ? out.trimmed().toInt() : -1;
}

bool decodesCleanly(const std::filesystem::path& file)
{
    QProcess process;
    process.start("ffmpeg", {"-v", "error", "-xerror", "-i", QString::fromStdString(file.string()), "-f", "null", "-"});
    process.waitForFinished(60'000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && process.readAllStandardError().isEmpty();
}

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first channel of a sound file as the program reads it: from the file's time 0, priming and
// gaps placed as the file's timeline says.
std::vector<float> firstChannel(const std::filesystem::path& file, int channels)
{
    AudioReadOptions options;
    options.sampleRate = sampleRate;
    options.channelCount = channels;
    auto reader = AudioSampleReader::open(file, options);
    EXPECT_TRUE(reader) << mediaErrorDescription(reader.error());
    std::vector<float> samples;
    while (reader) {
        const auto run = reader->readNext();
        EXPECT_TRUE(run) << mediaErrorDescription(run.error());
        if (!run || !*run)
            break;
        EXPECT_EQ((*run)->time, (MediaTime{std::int64_t(samples.size()), sampleRate}));
        for (std::size_t i = 0; i < (*run)->frameCount(); ++i)
            samples.push_back((*run)->samples[i * std::size_t((*run)->channelCount)]);
    }
    return samples;
}

// Root mean square of `count` samples from `from` on.
double loudness(const std::vector<float>& samples, std::size_t from, std::size_t count)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < from + count && i < samples.size(); ++i, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// A picture that changes every frame: a gradient sliding sideways with a bar marking the frame number.
std::shared_ptr<const MediaTrackWriterPayload> syntheticFrame(int index)
{
    MediaTrackWriterVideoFrame frame{frameWidth, frameHeight, frameWidth * 4, {}};
    frame.bgra.resize(std::size_t(frame.bytesPerRow) * frameHeight);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            std::uint8_t* pixel = &frame.bgra[std::size_t(y * frame.bytesPerRow + x * 4)];
            pixel[0] = std::uint8_t((x + index * 4) & 0xFF);
            pixel[1] = std::uint8_t((y * 2) & 0xFF);
            pixel[2] = (x / 8 == index % (frameWidth / 8)) ? 255 : std::uint8_t(index & 0xFF);
            pixel[3] = 255;
        }
    }
    return std::make_shared<const MediaTrackWriterPayload>(std::move(frame));
}

std::shared_ptr<const MediaTrackWriterPayload> toneChunk(std::int64_t firstFrame, int channels, int frames = chunkFrames)
{
    MediaTrackWriterAudioChunk chunk{channels, sampleRate, {}};
    chunk.interleaved.resize(std::size_t(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const double t = double(firstFrame + i) / sampleRate;
        for (int c = 0; c < channels; ++c)
            chunk.interleaved[std::size_t(i * channels + c)] = float(0.4 * std::sin(2 * std::numbers::pi * 440.0 * t));
    }
    return std::make_shared<const MediaTrackWriterPayload>(std::move(chunk));
}

std::expected<void, MediaTrackWriterError> finishAndWait(MediaTrackWriter& writer)
{
    std::promise<std::expected<void, MediaTrackWriterError>> done;
    writer.finish([&](std::expected<void, MediaTrackWriterError> result) { done.set_value(std::move(result)); });
    return done.get_future().get();
}

// What a writing child process tells the test as it goes: how many samples it has appended, and
// which of them its writer dropped because the encoder was still busy (a loaded machine can leave
// it behind; such a frame never reaches the file).
struct ChildProgress {
    static constexpr int maxSamples = 1024;
    std::atomic<int> appended{0};
    std::array<std::atomic<bool>, maxSamples> dropped{};
};

// Feeds `frames` frames at their real rate from now on, the way a capture would, telling `progress`
// about each when given.
void writeScreenFrames(MediaTrackWriter& writer, int frames, ChildProgress* progress = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t base = monotonicNow().nanoseconds;
    std::int64_t droppedSoFar = 0;
    for (int i = 0; i < frames; ++i) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(std::int64_t(i) * 1'000'000'000 / framesPerSecond));
        const std::int64_t time = base + std::int64_t(i) * 1'000'000'000 / framesPerSecond;
        writer.append(MediaTrackWriterSample{time, time, true, syntheticFrame(i % 97)});
        if (progress) {
            // The counters come back once the writer has handled this frame.
            const WriterStatistics stats = writer.statistics();
            const std::int64_t dropped = stats.receivedSamples - stats.appendedSamples;
            progress->dropped[std::size_t(i)] = dropped > droppedSoFar;
            droppedSoFar = dropped;
            ++progress->appended;
        }
    }
}

void writeToneChunks(MediaTrackWriter& writer, int chunks, int channels, std::int64_t skipFrom = -1, std::int64_t skipTo = -1,
                     ChildProgress* progress = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t base = monotonicNow().nanoseconds;
    for (int i = 0; i < chunks; ++i) {
        const std::int64_t firstFrame = std::int64_t(i) * chunkFrames;
        const std::int64_t offset = firstFrame * 1'000'000'000 / sampleRate;
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(offset));
        if (firstFrame >= skipFrom && firstFrame < skipTo)
            continue; // a stretch the capture never delivered
        const std::int64_t time = base + offset;
        writer.append(MediaTrackWriterSample{time, time, true, toneChunk(firstFrame, channels)});
        if (progress)
            ++progress->appended;
    }
}

class MediaTrackWriterFile : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::filesystem::path path(const char* name) const { return std::filesystem::path(folder.path().toStdString()) / name; }
};

TEST_F(MediaTrackWriterFile, ThreeSecondsOfScreenFramesMakeAnH264Movie)
{
    const auto movie = path("screen.mov");
    MediaTrackWriter writer("app.pallastrome.ScreenCaptureSession.videoWriter", MediaTrackOriginMode::selfOriginating);
    ASSERT_TRUE(writer.prepare(movie, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                               h264OutputSettings(frameWidth, frameHeight, framesPerSecond)));
    writeScreenFrames(writer, 3 * framesPerSecond);
    ASSERT_TRUE(finishAndWait(writer));
    EXPECT_EQ(writer.statistics(), (WriterStatistics{.receivedSamples = 90, .appendedSamples = 90}));

    const QJsonObject stream = probe(movie)["streams"].toArray().at(0).toObject();
    EXPECT_EQ(stream["codec_name"].toString(), "h264");
    EXPECT_EQ(stream["profile"].toString(), "High");
    EXPECT_EQ(stream["width"].toInt(), frameWidth);
    EXPECT_EQ(stream["height"].toInt(), frameHeight);
    EXPECT_EQ(stream["nb_read_packets"].toString(), "90");

    const auto packets = videoPackets(movie);
    ASSERT_EQ(packets.size(), 90u);
    EXPECT_NEAR(packets.front().first, 0.0, 1e-6);
    EXPECT_TRUE(packets.front().second);
    int sinceKeyFrame = 0;
    for (std::size_t i = 1; i < packets.size(); ++i) {
        EXPECT_NEAR(packets[i].first - packets[i - 1].first, 1.0 / framesPerSecond, 1e-4) << i;
        sinceKeyFrame = packets[i].second ? 0 : sinceKeyFrame + 1;
        EXPECT_LT(sinceKeyFrame, 2 * framesPerSecond) << i; // a key frame at least every 2 s
    }

    // The encoder states the settings it ran with in the stream itself.
    const std::string text = fileText(movie);
    const auto settings = text.find("x264 - core");
    ASSERT_NE(settings, std::string::npos);
    const std::string line = text.substr(settings, text.find('\0', settings) - settings);
    EXPECT_NE(line.find(" keyint=60 "), std::string::npos) << line;
    EXPECT_NE(line.find(" bitrate=230 "), std::string::npos) << line; // 30 × 320 × 240 × 0.1 b/s in kb/s
    EXPECT_NE(line.find(" rc=abr "), std::string::npos) << line;
    EXPECT_TRUE(decodesCleanly(movie));
}

// Appends straight to the encoder and muxer, waiting for room rather than dropping a sample.
void appendWhenReady(MediaTrackWriterBackend& backend, const MediaTrackWriterSample& sample)
{
    while (!backend.isReadyForMoreData())
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(backend.append(sample));
}

TEST_F(MediaTrackWriterFile, PicturesTakenOnlyOnChangeKeepTheirTimesThroughEveryFragmentAndTheMovieEndsAtTheStop)
{
    // What a screen that changes now and then gives: bursts at 60 fps, stills of up to a second (a
    // picture at least once a second), and a long still right before each 2-second fragment ends.
    std::vector<double> times;
    double t = 0;
    const auto burst = [&](int frames) {
        for (int i = 0; i < frames; ++i, t += 1.0 / 60.0)
            times.push_back(t);
    };
    const auto still = [&](double seconds) { t += seconds - 1.0 / 60.0; };
    burst(20);
    still(0.95);
    burst(3);
    still(0.31);
    burst(30);
    still(1.0);
    burst(2);
    still(0.07);
    burst(45);
    still(0.9);
    burst(12);
    still(0.5);
    burst(8);
    const double end = times.back() + 0.72; // stopped while the screen stood still
    ASSERT_GT(end, 6.0); // three fragments at least

    const auto movie = path("screen.mov");
    auto backend = openMediaTrackWriterBackend(movie, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                               h264OutputSettings(frameWidth, frameHeight, 60));
    ASSERT_TRUE(backend.has_value()) << backend.error().description();
    const std::int64_t base = 5'000'000'000;
    (*backend)->startSession(base);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::int64_t time = base + std::llround(times[i] * 1e9);
        appendWhenReady(**backend, MediaTrackWriterSample{time, time, true, syntheticFrame(int(i % 97))});
    }
    (*backend)->endSession(base + std::llround(end * 1e9));
    (*backend)->finish();
    ASSERT_EQ((*backend)->status(), MediaTrackWriterBackendStatus::completed) << (*backend)->errorDescription();

    // Each picture at its time (so each lasts until the next), the last one until the stop.
    const auto packets = videoPackets(movie);
    ASSERT_EQ(packets.size(), times.size());
    int keyFrames = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(packets[i].first, times[i], 0.001) << "picture " << i;
        keyFrames += packets[i].second ? 1 : 0;
    }
    EXPECT_GE(keyFrames, 3) << "a fragment every 2 s";
    EXPECT_NEAR(probedDuration(movie), end, 0.001);
    EXPECT_TRUE(decodesCleanly(movie));
}

TEST_F(MediaTrackWriterFile, SoundEndsAtTheStopWhetherItCameShortOrRanOver)
{
    struct Case {
        const char* name;
        double soundSeconds; // how much sound arrived before the writer was finished
        double stopSeconds;
    };
    // The sound server's 10 ms chunks; a stop falls inside the last one that begins before it.
    constexpr int soundChunkFrames = sampleRate / 100;
    for (const auto& c : {Case{"short of the stop", 2.2, 2.5}, Case{"past the stop", 2.5, 2.495}}) {
        SCOPED_TRACE(c.name);
        const auto sound = path(c.name) / "system-audio.m4a";
        std::filesystem::create_directories(sound.parent_path());
        auto backend = openMediaTrackWriterBackend(sound, MediaTrackFileType::m4a, MediaTrackMediaType::audio,
                                                   aacOutputSettings(2, sampleRate));
        ASSERT_TRUE(backend.has_value()) << backend.error().description();
        (*backend)->startSession(0);
        const int chunks = int(c.soundSeconds * sampleRate) / soundChunkFrames;
        for (int i = 0; i < chunks; ++i) {
            const std::int64_t firstFrame = std::int64_t(i) * soundChunkFrames;
            const std::int64_t time = firstFrame * 1'000'000'000 / sampleRate;
            appendWhenReady(**backend, MediaTrackWriterSample{time, time, true, toneChunk(firstFrame, 2, soundChunkFrames)});
        }
        (*backend)->endSession(std::llround(c.stopSeconds * 1e9));
        (*backend)->finish();
        ASSERT_EQ((*backend)->status(), MediaTrackWriterBackendStatus::completed) << (*backend)->errorDescription();
        // As the program reads it: within one frame of a 60 fps movie that ends at the stop.
        EXPECT_NEAR(double(firstChannel(sound, 2).size()) / sampleRate, c.stopSeconds, 1.0 / 60.0);
    }
}

TEST_F(MediaTrackWriterFile, SoundWithAGapBecomesAnAacFileOfTheFullLength)
{
    const auto sound = path("system-audio.m4a");
    MediaTrackWriter writer("app.pallastrome.ScreenCaptureSession.audioWriter", MediaTrackOriginMode::externalOrigin);
    ASSERT_TRUE(writer.prepare(sound, MediaTrackFileType::m4a, MediaTrackMediaType::audio, aacOutputSettings(2, sampleRate)));
    // 3 s of tone whose chunks between 1.0 s and 1.3 s never arrived: the gap is kept as silence, so
    // everything after it stays in place.
    writer.setOrigin(monotonicNow());
    writeToneChunks(writer, 3 * sampleRate / chunkFrames + 1, 2, sampleRate, sampleRate * 13 / 10);
    ASSERT_TRUE(finishAndWait(writer));
    EXPECT_EQ(writer.statistics().appendFailureSamples, 0);

    const QJsonObject info = probe(sound);
    const QJsonObject stream = info["streams"].toArray().at(0).toObject();
    EXPECT_EQ(stream["codec_name"].toString(), "aac");
    EXPECT_EQ(stream["sample_rate"].toString(), "48000");
    EXPECT_EQ(stream["channels"].toInt(), 2);
    EXPECT_NEAR(stream["bit_rate"].toString().toDouble(), 128000, 16000);
    EXPECT_NEAR(info["format"].toObject()["duration"].toString().toDouble(), 3.0, 0.1);
    // The encoder's 1,024 samples of priming lie before the file's time 0, behind its edit list.
    EXPECT_NEAR(stream["start_time"].toString().toDouble(), -1024.0 / sampleRate, 1e-6);
    EXPECT_TRUE(decodesCleanly(sound));

    // The silence sits where the sound went missing: sound and picture stay in step.
    const std::vector<float> samples = firstChannel(sound, 2);
    EXPECT_NEAR(double(samples.size()) / sampleRate, 3.0, 0.03);
    std::size_t quiet = sampleRate / 2;
    while (quiet < samples.size() && loudness(samples, quiet, 100) > 0.01)
        quiet += 10;
    EXPECT_NEAR(double(quiet) / sampleRate, 1.0, 0.005);
    EXPECT_GT(loudness(samples, std::size_t(sampleRate * 1.4), 100), 0.2); // and the tone comes back after it
    // The first 1,024 samples are the tone too: the encoder's priming is hidden, not the sound.
    const double toneLevel = 0.4 / std::sqrt(2.0);
    EXPECT_NEAR(loudness(samples, 0, 1024), toneLevel, 0.05);
    EXPECT_NEAR(loudness(samples, 1024, 1024), toneLevel, 0.05);
}

TEST_F(MediaTrackWriterFile, FinishWithoutSamplesLeavesNoFile)
{
    const auto movie = path("camera.mov");
    MediaTrackWriter writer("app.pallastrome.CameraCapture.writer", MediaTrackOriginMode::externalOrigin);
    ASSERT_TRUE(writer.prepare(movie, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                               h264OutputSettings(frameWidth, frameHeight, 30)));
    EXPECT_TRUE(std::filesystem::exists(movie));
    writer.append(MediaTrackWriterSample{1000, 1000, true, syntheticFrame(0)}); // waits for an origin that never comes
    ASSERT_TRUE(finishAndWait(writer));
    EXPECT_FALSE(std::filesystem::exists(movie));
}

TEST_F(MediaTrackWriterFile, PrepareRefusesBadSettingsAndNeverReplacesAFile)
{
    const auto existing = path("screen.mov");
    std::ofstream(existing) << "keep me";
    struct Case {
        const char* name;
        std::filesystem::path file;
        MediaTrackFileType fileType;
        MediaTrackMediaType mediaType;
        MediaTrackOutputSettings settings;
        MediaTrackWriterError::Kind expected;
    };
    const Case cases[] = {
        {"existing file", existing, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
         h264OutputSettings(64, 64, 30), MediaTrackWriterError::Kind::fileCreationFailed},
        {"frame rate 0", path("a.mov"), MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
         h264OutputSettings(64, 64, 0), MediaTrackWriterError::Kind::cannotAddInput},
        {"odd size", path("b.mov"), MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
         h264OutputSettings(63, 64, 30), MediaTrackWriterError::Kind::cannotAddInput},
        {"sound settings for video", path("c.mov"), MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
         aacOutputSettings(1, 44100), MediaTrackWriterError::Kind::cannotAddInput},
        {"no channels", path("d.m4a"), MediaTrackFileType::m4a, MediaTrackMediaType::audio, aacOutputSettings(0, 44100),
         MediaTrackWriterError::Kind::cannotAddInput},
        {"missing folder", path("nowhere/e.m4a"), MediaTrackFileType::m4a, MediaTrackMediaType::audio,
         aacOutputSettings(1, 44100), MediaTrackWriterError::Kind::fileCreationFailed},
    };
    for (const Case& c : cases) {
        MediaTrackWriter writer("app.pallastrome.Test.writer", MediaTrackOriginMode::selfOriginating);
        const auto result = writer.prepare(c.file, c.fileType, c.mediaType, c.settings);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.expected) << c.name;
        EXPECT_FALSE(result.error().description().empty()) << c.name;
    }
    EXPECT_EQ(fileText(existing), "keep me");
    EXPECT_FALSE(std::filesystem::exists(path("a.mov")));
}

// Runs `write` in a child process, which appends `samples` and then holds its writer open without
// finishing it. Once they are all appended and `readyToKill` holds (the file shows what it must), the
// child is killed with SIGKILL; returns when it is gone.
void killWriterAfter(int samples, const std::function<void(ChildProgress&)>& write,
                     const std::function<bool(const ChildProgress&)>& readyToKill)
{
    ASSERT_LE(samples, ChildProgress::maxSamples);
    void* shared = mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) ChildProgress;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write(*progress);
        for (;;)
            pause();
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const auto waitFor = [&](const std::function<bool()>& condition) {
        while (!condition() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return condition();
    };
    EXPECT_TRUE(waitFor([&] { return progress->appended.load() >= samples; })) << "the writing child fell behind";
    EXPECT_TRUE(waitFor([&] { return readyToKill(*progress); })) << "the file never showed what was written before the kill";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    munmap(shared, sizeof(ChildProgress));
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

// The frames of a movie whose fourth fragment is torn: fragments start at key frames, and the
// encoder makes a key frame of the first frame it gets at least 2 s after the last one. Frames the
// writer dropped never count. Empty when no fourth fragment began.
struct KeptFrames {
    std::vector<int> frames;
    int fourthKeyFrame = -1;
};
KeptFrames framesBeforeTheFourthFragment(const ChildProgress& progress, int appended, int fragmentFrames)
{
    KeptFrames kept;
    int keyFrames = 0;
    int lastKeyFrame = 0;
    for (int i = 0; i < appended; ++i) {
        if (progress.dropped[std::size_t(i)])
            continue;
        if (keyFrames == 0 || i - lastKeyFrame >= fragmentFrames) {
            if (++keyFrames == 4) {
                kept.fourthKeyFrame = i;
                return kept;
            }
            lastKeyFrame = i;
        }
        kept.frames.push_back(i);
    }
    return {};
}

// Killed half way through its fourth 2-second fragment, the movie keeps the first three whole: every
// frame up to the last fragment boundary, and nothing of the torn fragment.
TEST_F(MediaTrackWriterFile, KilledScreenWriterKeepsEveryFragmentBeforeTheKill)
{
    const auto movie = path("screen.mov");
    constexpr int fragmentFrames = 2 * framesPerSecond;
    constexpr int appended = 3 * fragmentFrames + fragmentFrames * 3 / 4;
    KeptFrames kept;
    killWriterAfter(
        appended,
        [&](ChildProgress& progress) {
            MediaTrackWriter writer("app.pallastrome.ScreenCaptureSession.videoWriter", MediaTrackOriginMode::selfOriginating);
            if (!writer.prepare(movie, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                h264OutputSettings(frameWidth, frameHeight, framesPerSecond)))
                _exit(1);
            writeScreenFrames(writer, appended, &progress);
        },
        [&](const ChildProgress& progress) {
            kept = framesBeforeTheFourthFragment(progress, appended, fragmentFrames);
            return !kept.frames.empty() && videoPackets(movie).size() >= kept.frames.size();
        });
    ASSERT_FALSE(kept.frames.empty()) << "the writer dropped so much that no fourth fragment began";
    const auto packets = videoPackets(movie);
    ASSERT_EQ(packets.size(), kept.frames.size());
    const int first = kept.frames.front();
    for (std::size_t i = 0; i < packets.size(); ++i)
        ASSERT_NEAR(packets[i].first, double(kept.frames[i] - first) / framesPerSecond, 1e-4) << i;
    EXPECT_EQ(decodedVideoFrames(movie), int(kept.frames.size()));
    EXPECT_NEAR(probedDuration(movie), double(kept.fourthKeyFrame - first) / framesPerSecond, 1e-3);
    EXPECT_TRUE(decodesCleanly(movie));
}

// Sound fragments end at the first packet from each 2-second mark on; killed at 7 s, the file holds
// the tone without a hole up to just past 6 s.
TEST_F(MediaTrackWriterFile, KilledSoundWriterKeepsEveryFragmentBeforeTheKill)
{
    const auto sound = path("microphone.m4a");
    killWriterAfter(
        7 * sampleRate / chunkFrames,
        [&](ChildProgress& progress) {
            MediaTrackWriter writer("app.pallastrome.MicrophoneCapture.writer", MediaTrackOriginMode::externalOrigin);
            if (!writer.prepare(sound, MediaTrackFileType::m4a, MediaTrackMediaType::audio, aacOutputSettings(1, sampleRate)))
                _exit(1);
            writer.setOrigin(monotonicNow());
            writeToneChunks(writer, 7 * sampleRate / chunkFrames, 1, -1, -1, &progress);
        },
        // The fragment that ends at 6 s is on disk.
        [&](const ChildProgress&) { return probedDuration(sound) > 5.9; });
    const std::vector<float> samples = firstChannel(sound, 1);
    EXPECT_GE(samples.size(), std::size_t(6 * sampleRate));
    EXPECT_LE(samples.size(), std::size_t(6 * sampleRate + chunkFrames));
    const double toneLevel = 0.4 / std::sqrt(2.0);
    for (std::size_t from = 0; from + 2400 <= samples.size(); from += 2400)
        ASSERT_NEAR(loudness(samples, from, 2400), toneLevel, 0.05) << double(from) / sampleRate << " s";
    EXPECT_TRUE(decodesCleanly(sound));
}

// A finish followed at once by releasing the writer still completes the file with every frame.
TEST_F(MediaTrackWriterFile, ReleasingTheWriterAfterFinishKeepsEveryFrame)
{
    const auto movie = path("camera.mov");
    auto writer = std::make_unique<MediaTrackWriter>("app.pallastrome.CameraCapture.writer", MediaTrackOriginMode::externalOrigin);
    ASSERT_TRUE(writer->prepare(movie, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                h264OutputSettings(frameWidth, frameHeight, framesPerSecond)));
    writer->setOrigin(monotonicNow());
    writeScreenFrames(*writer, framesPerSecond);
    std::promise<std::expected<void, MediaTrackWriterError>> done;
    writer->finish([&](auto result) { done.set_value(std::move(result)); });
    writer.reset();
    ASSERT_TRUE(done.get_future().get());
    EXPECT_EQ(decodedVideoFrames(movie), framesPerSecond);
    EXPECT_TRUE(decodesCleanly(movie));
}

TEST(MediaTrackWriterSettings, VideoBitRateAndKeyFrameInterval)
{
    struct Case {
        std::int64_t width, height, fps, bitRate, keyInterval;
    };
    for (const Case& c : {Case{1920, 1080, 30, 6'220'800, 60}, Case{2560, 1440, 60, 20'000'000, 120},
                          Case{1280, 720, 30, 2'764'800, 60}, Case{1920, 1080, 0, 0, 0},
                          Case{20000, 10000, 1, 20'000'000, 2}, Case{1281, 721, 30, 2'770'803, 60}}) {
        const H264OutputSettings settings = h264OutputSettings(c.width, c.height, c.fps);
        EXPECT_EQ(settings.averageBitRate, c.bitRate) << c.width << "x" << c.height << "@" << c.fps;
        EXPECT_EQ(settings.maxKeyFrameInterval, c.keyInterval) << c.width << "x" << c.height << "@" << c.fps;
        EXPECT_EQ(settings.width, c.width);
        EXPECT_EQ(settings.height, c.height);
        EXPECT_EQ(settings.profileLevel, H264ProfileLevel::highAutoLevel);
    }
}

TEST(MediaTrackWriterSettings, AacKeepsItsBitRateForEveryShape)
{
    for (const auto& [channels, rate] : {std::pair{1, 44100.0}, std::pair{2, 48000.0}}) {
        const AacOutputSettings settings = aacOutputSettings(channels, rate);
        EXPECT_EQ(settings.formatID, 0x61616320u); // 'aac '
        EXPECT_EQ(settings.encoderBitRate, 128'000);
        EXPECT_EQ(settings.channelCount, channels);
        EXPECT_EQ(settings.sampleRate, rate);
    }
}

} // namespace
} // namespace pal::media_track_writer_file_test
