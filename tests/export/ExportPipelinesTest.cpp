#include "export/ExportPipelines.h"
#include "platform/media/MediaFixtures.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace pal {
namespace {

namespace fs = std::filesystem;
using test::MediaFixtures;

// Frames whose colour says their time, or noise that no encoder can squeeze below its bit rate.
struct RenderLog {
    std::mutex mutex;
    std::vector<double> times;
    std::set<std::thread::id> gatheringThreads;
    std::atomic<int> renderersMade = 0;
};

class PatternRenderer : public ExportFrameRenderer {
public:
    PatternRenderer(QSize canvas, RenderLog& log, bool noise, std::optional<double> failAt)
        : m_canvas(canvas), m_log(log), m_noise(noise), m_failAt(failAt)
    {
    }
    std::expected<std::any, std::string> gather(double t, std::stop_token) override
    {
        if (m_failAt && t >= *m_failAt)
            return std::unexpected("the screen recording's picture couldn't be read");
        const std::scoped_lock lock(m_log.mutex);
        m_log.times.push_back(t);
        m_log.gatheringThreads.insert(std::this_thread::get_id());
        return std::any(t);
    }
    std::expected<bool, std::string> compose(int, QImage& frame, const std::any& gathered, std::stop_token) override
    {
        const double t = std::any_cast<double>(gathered);
        if (frame.size() != m_canvas || frame.format() != QImage::Format_ARGB32_Premultiplied)
            frame = QImage(m_canvas, QImage::Format_ARGB32_Premultiplied);
        if (!m_noise) {
            frame.fill(QColor::fromHsvF(std::fmod(t, 1.0), 0.8, 0.9));
            return true;
        }
        // Random 16-pixel tiles, each redrawn every third frame (a third of them each frame): detail an
        // encoder must spend its budget on, yet coarse enough for a quantiser to bring down to the
        // budget. The picture depends on the time alone, whichever worker makes it.
        const auto frameIndex = std::int64_t(std::llround(t * 1000)) * 3 / 100; // about t × 30
        QImage tiles((m_canvas.width() + 15) / 16, (m_canvas.height() + 15) / 16, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < tiles.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(tiles.scanLine(y));
            for (int x = 0; x < tiles.width(); ++x) {
                const std::int64_t epoch = (frameIndex + (x + y) % 3) / 3;
                std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full
                    ^ std::uint64_t(epoch) * 0x165667B19E3779F9ull;
                h ^= h >> 29;
                h *= 0xBF58476D1CE4E5B9ull;
                h ^= h >> 32;
                row[x] = 0xff000000u | quint32(h & 0x00ffffffu);
            }
        }
        frame = tiles.scaled(tiles.width() * 16, tiles.height() * 16).copy(0, 0, m_canvas.width(), m_canvas.height());
        return true;
    }

private:
    QSize m_canvas;
    RenderLog& m_log;
    bool m_noise;
    std::optional<double> m_failAt;
};

struct Probe {
    QString text;
    int count(const QString& line) const { return int(text.count(line)); }
    bool has(const QString& line) const { return text.contains(line); }
};

Probe ffprobe(const fs::path& file, const QStringList& arguments)
{
    QProcess process;
    process.start("ffprobe", QStringList{"-v", "error"} + arguments + QStringList{QString::fromStdString(file.string())});
    EXPECT_TRUE(process.waitForFinished(120'000));
    return {QString::fromUtf8(process.readAllStandardOutput())};
}

double probeNumber(const fs::path& file, const QStringList& arguments)
{
    return ffprobe(file, arguments).text.trimmed().toDouble();
}

class ExportPipelinesTest : public ::testing::Test {
protected:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }
    fs::path workFolder() const { return folder() / "work"; }

    ExportPipelineServices services(bool noise = false, std::optional<double> failAt = {})
    {
        ExportPipelineServices s = standardExportServices(
            [this, noise, failAt](const RecordingProject&, const fs::path&, QSize canvas, int, std::stop_token)
                -> std::expected<std::unique_ptr<ExportFrameRenderer>, std::string> {
                ++m_log.renderersMade;
                return std::make_unique<PatternRenderer>(canvas, m_log, noise, failAt);
            });
        s.workerCount = 3;
        s.temporaryDirectory = workFolder();
        fs::create_directories(workFolder());
        return s;
    }

    // A recording of `seconds` with a small screen, so that native-size exports are quick.
    static RecordingProject project(double seconds, QSize source = {64, 36})
    {
        RecordingProject p;
        p.source = SourceMetadata{source.width(), source.height(), 60};
        p.trimRange = TrimRange{0, seconds};
        p.canvas.aspectRatio = CanvasAspectRatio::automatic;
        return p;
    }

    static ExportConfiguration configuration(const fs::path& output, ExportFormat format, std::int64_t fps,
                                             ExportResolutionPreset preset = ExportResolutionPreset::native)
    {
        return ExportConfiguration{format, preset, fps, ExportQuality::balanced, output};
    }

    std::vector<double> renderedTimes()
    {
        const std::scoped_lock lock(m_log.mutex);
        std::vector<double> sorted = m_log.times;
        std::ranges::sort(sorted);
        return sorted;
    }

    QTemporaryDir m_folder;
    RenderLog m_log;
};

TEST_F(ExportPipelinesTest, Mp4HasOneFramePerTickUpToTheEndAndNoWorkingFilesLeft)
{
    struct Case {
        double seconds;
        std::int64_t fps;
        int frames;
        double lastTime;
        double videoDuration;
    };
    for (const Case& c : {Case{10.0, 60, 600, 599.0 / 60, 10.0}, Case{10.00005, 30, 301, 9.99995, 301.0 / 30},
                          Case{0.01, 60, 1, 0.0, 1.0 / 60}}) {
        m_log.times.clear();
        const fs::path output = folder() / "out.mp4";
        fs::remove(output);
        std::vector<double> progress;
        // What the working folder lets others do while it holds the frames.
        std::set<fs::perms> workingAccess;
        const auto result = exportMP4(project(c.seconds), "/nowhere.pallastrome",
                                      configuration(output, ExportFormat::mp4, c.fps),
                                      [&](double p) {
                                          progress.push_back(p);
                                          std::error_code error;
                                          for (fs::directory_iterator it(workFolder(), error), end; !error && it != end;
                                               it.increment(error))
                                              workingAccess.insert(it->symlink_status().permissions());
                                      },
                                      {}, services());
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_EQ(result->url, output);
        EXPECT_TRUE(result->warnings.empty());
        EXPECT_EQ(workingAccess, std::set<fs::perms>{fs::perms::owner_all});

        // Gathered once each, in order, on one thread.
        const auto times = renderedTimes();
        ASSERT_EQ(int(times.size()), c.frames);
        EXPECT_TRUE(std::ranges::is_sorted(m_log.times));
        EXPECT_EQ(m_log.gatheringThreads.size(), 1u);
        m_log.gatheringThreads.clear();
        EXPECT_DOUBLE_EQ(times.front(), 0.0);
        EXPECT_NEAR(times.back(), c.lastTime, 1e-9);
        EXPECT_TRUE(fs::is_empty(workFolder()));

        const Probe packets = ffprobe(output, {"-select_streams", "v", "-show_entries", "packet=pts_time", "-of", "csv=p=0"});
        EXPECT_EQ(packets.text.split('\n', Qt::SkipEmptyParts).size(), c.frames);
        const double duration =
            probeNumber(output, {"-select_streams", "v", "-show_entries", "stream=duration", "-of", "csv=p=0"});
        EXPECT_NEAR(duration, c.videoDuration, 1e-3);
        EXPECT_EQ(ffprobe(output, {"-show_entries", "stream=codec_type", "-of", "csv=p=0"}).text.trimmed(), "video");

        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::ranges::is_sorted(progress));
        EXPECT_DOUBLE_EQ(progress[progress.size() - 2], 0.9);
        EXPECT_EQ(progress.back(), 1.0);
    }
}

TEST_F(ExportPipelinesTest, Mp4IsHighProfileBt709AtItsBitRateWithKeyFramesEveryTwoSeconds)
{
    const fs::path output = folder() / "noise.mp4";
    // 1080p at 30 fps, balanced: 8,000,000 bits a second (the floor).
    const auto result = exportMP4(project(4.0, {1920, 1080}), "/nowhere.pallastrome",
                                  configuration(output, ExportFormat::mp4, 30, ExportResolutionPreset::hd1080), {}, {},
                                  services(true));
    ASSERT_TRUE(result) << result.error().description();

    const Probe stream = ffprobe(output, {"-select_streams", "v", "-show_entries",
                                          "stream=profile,pix_fmt,color_space,color_primaries,color_transfer,color_range,"
                                          "width,height",
                                          "-of", "default=noprint_wrappers=1"});
    for (const char* line : {"profile=High", "pix_fmt=yuv420p", "color_space=bt709", "color_primaries=bt709",
                             "color_transfer=bt709", "color_range=tv", "width=1920", "height=1080"})
        EXPECT_TRUE(stream.has(line)) << line << " in\n" << stream.text.toStdString();

    const QStringList frameTimes = ffprobe(output, {"-select_streams", "v", "-show_entries", "packet=pts_time,flags", "-of",
                                                    "csv=p=0"})
                                       .text.split('\n', Qt::SkipEmptyParts);
    double lastKey = 0, largestGap = 0;
    for (const QString& line : frameTimes) {
        const QStringList fields = line.split(',');
        if (fields.size() >= 2 && fields[1].contains('K')) {
            largestGap = std::max(largestGap, fields[0].toDouble() - lastKey);
            lastKey = fields[0].toDouble();
        }
    }
    const double duration = probeNumber(output, {"-select_streams", "v", "-show_entries", "stream=duration", "-of", "csv=p=0"});
    largestGap = std::max(largestGap, duration - lastKey);
    EXPECT_LE(largestGap, 2.0 + 1e-6);

    const double bitRate = probeNumber(output, {"-select_streams", "v", "-show_entries", "stream=bit_rate", "-of", "csv=p=0"});
    EXPECT_NEAR(bitRate, 8'000'000, 800'000);
}

// A package with a 440 Hz tone of `toneSeconds` as its one recorded sound track.
RecordingProject withTone(RecordingProject p, MediaFixtures& media, const fs::path& package, double toneSeconds)
{
    fs::create_directories(package);
    const fs::path tone = media.make("tone.wav", {"-f", "lavfi", "-i",
                                                  QStringLiteral("sine=frequency=440:sample_rate=48000:d=%1").arg(toneSeconds),
                                                  "-c:a", "pcm_s16le"});
    fs::copy_file(tone, package / "tone.wav", fs::copy_options::overwrite_existing);
    AudioTrack track;
    track.id = Uuid::random();
    track.kind = AudioTrackKind::system;
    track.mediaPath = "tone.wav";
    p.audioTracks = std::vector{track};
    return p;
}

TEST_F(ExportPipelinesTest, Mp4SoundIsMixedBesideTheVideoAndCutAtItsEnd)
{
    MediaFixtures media;
    const fs::path package = folder() / "Tone.pallastrome";
    const RecordingProject p = withTone(project(2.0), media, package, 5.0);
    const fs::path output = folder() / "tone.mp4";
    const auto result = exportMP4(p, package, configuration(output, ExportFormat::mp4, 30), {}, {}, services());
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(result->warnings.empty());

    const Probe streams = ffprobe(output, {"-show_entries", "stream=codec_type,codec_name,sample_rate,channels", "-of",
                                           "default=noprint_wrappers=1"});
    EXPECT_TRUE(streams.has("codec_name=aac")) << streams.text.toStdString();
    EXPECT_TRUE(streams.has("sample_rate=48000"));
    EXPECT_TRUE(streams.has("channels=2"));
    // Decoded, the sound ends within one AAC frame (1024 samples) of the video's end.
    const double soundEnd = probeNumber(output, {"-select_streams", "a", "-show_entries", "stream=duration", "-of", "csv=p=0"});
    EXPECT_NEAR(soundEnd, 2.0, 1024.0 / 48000 + 1e-3);
    EXPECT_TRUE(fs::is_empty(workFolder()));
}

TEST_F(ExportPipelinesTest, Mp4WithoutUsableSoundIsSilentWithTheRightWarning)
{
    MediaFixtures media;
    const fs::path package = folder() / "Tone.pallastrome";
    const RecordingProject toned = withTone(project(1.0), media, package, 1.0);

    struct Case {
        const char* name;
        RecordingProject project;
        std::function<void(ExportPipelineServices&, int& mixCalls)> arrange;
        std::vector<ExportWarning> warnings;
        int mixCalls;
        bool hasSound;
    };
    RecordingProject clicksOnly = project(1.0);
    clicksOnly.cursor.clickSoundOption = ClickSoundOption::classic;
    RecordingProject explicitNone = project(1.0);
    explicitNone.cursor.clickSoundOption = ClickSoundOption::none;
    explicitNone.keyboardOverlaySettings.keySoundPack = KeySoundPack::none;
    // A device recording whose screen movie carries no sound: its device track is left out.
    RecordingProject device = toned;
    device.media.embeddedScreenAudioEnabled = true;
    device.audioTracks = std::vector{[&] {
        AudioTrack track = toned.audioTracks[0];
        track.kind = AudioTrackKind::device;
        return track;
    }()};
    // A captured track whose file is damaged, alone or beside a good one.
    std::ofstream(package / "broken.m4a") << "not sound";
    AudioTrack brokenTrack = toned.audioTracks[0];
    brokenTrack.id = Uuid::random();
    brokenTrack.name = "Microphone";
    brokenTrack.kind = AudioTrackKind::microphone;
    brokenTrack.mediaPath = "broken.m4a";
    RecordingProject brokenOnly = toned;
    brokenOnly.audioTracks = std::vector{brokenTrack};
    RecordingProject brokenBeside = toned;
    brokenBeside.audioTracks = std::vector{toned.audioTracks[0], brokenTrack};
    const fs::path silentScreen = media.patternVideo("screen.mov", 30, 1.0);
    fs::copy_file(silentScreen, package / "screen.mov", fs::copy_options::overwrite_existing);

    const auto countingMix = [](ExportPipelineServices& s, int& calls) {
        auto real = s.mix;
        s.mix = [real, &calls](const RecordingProject& p, const fs::path& pkg, const TimelineMapper& m, const fs::path& out,
                               std::stop_token stop) {
            ++calls;
            return real(p, pkg, m, out, stop);
        };
    };
    const auto failingMix = [](ExportPipelineServices& s, int& calls) {
        s.mix = [&calls](const RecordingProject&, const fs::path&, const TimelineMapper&, const fs::path&,
                         std::stop_token) -> std::expected<AudioMixer::MixReport, AudioMixer::MixerError> {
            ++calls;
            return std::unexpected(AudioMixer::MixerError{AudioMixer::MixerError::Kind::exportFailed, "encoder gone"});
        };
    };
    Case cases[] = {
        {"nothing to mix", project(1.0), countingMix, {}, 0, false},
        {"sounds set to none", explicitNone, countingMix, {}, 0, false},
        // Click sounds on, but no clicks were recorded: the mixer finds nothing audible.
        {"click sounds without clicks", clicksOnly, countingMix, {}, 1, false},
        {"mixdown fails", toned, failingMix, {ExportWarning::audioMixUnavailable}, 1, false},
        {"screen movie without sound", device, countingMix, {ExportWarning::embeddedScreenAudioUnavailable}, 0, false},
        {"the only track is damaged", brokenOnly, countingMix, {ExportWarning::audioTrackLeftOut}, 1, false},
        {"a damaged track beside a good one", brokenBeside, countingMix, {ExportWarning::audioTrackLeftOut}, 1, true},
    };
    for (Case& c : cases) {
        int mixCalls = 0;
        ExportPipelineServices s = services();
        c.arrange(s, mixCalls);
        const fs::path output = folder() / "case.mp4";
        fs::remove(output);
        const auto result = exportMP4(c.project, package, configuration(output, ExportFormat::mp4, 30), {}, {}, s);
        ASSERT_TRUE(result) << c.name << ": " << result.error().description();
        EXPECT_EQ(result->warnings, c.warnings) << c.name;
        EXPECT_EQ(mixCalls, c.mixCalls) << c.name;
        // A track left out is named, with the reason.
        if (std::ranges::find(c.warnings, ExportWarning::audioTrackLeftOut) != c.warnings.end()) {
            ASSERT_EQ(result->leftOutAudioTracks.size(), 1u) << c.name;
            EXPECT_EQ(result->leftOutAudioTracks[0].trackID, brokenTrack.id) << c.name;
            EXPECT_EQ(result->leftOutAudioTracks[0].name, "Microphone") << c.name;
            EXPECT_FALSE(result->leftOutAudioTracks[0].reason.empty()) << c.name;
        } else {
            EXPECT_TRUE(result->leftOutAudioTracks.empty()) << c.name;
        }
        const QString types = ffprobe(output, {"-show_entries", "stream=codec_type", "-of", "csv=p=0"}).text;
        EXPECT_EQ(types.contains("audio"), c.hasSound) << c.name << ": " << types.toStdString();
        EXPECT_TRUE(fs::is_empty(workFolder())) << c.name;
    }
}

TEST_F(ExportPipelinesTest, AScreenNamedOutsideThePackageIsNeverOpened)
{
    // The screen movie's name comes from the project file. A name that leads out of the package
    // (absolute, "..", or a link inside the package pointing out) is not probed for sound: the
    // device track is left out as if the movie had none.
    MediaFixtures media;
    const fs::path package = folder() / "Tone.pallastrome";
    RecordingProject device = withTone(project(1.0), media, package, 1.0);
    device.media.embeddedScreenAudioEnabled = true;
    device.audioTracks = std::vector{[&] {
        AudioTrack track = device.audioTracks[0];
        track.kind = AudioTrackKind::device;
        return track;
    }()};
    const fs::path outside = folder() / "outside.wav";
    fs::copy_file(package / "tone.wav", outside);
    fs::create_symlink(outside, package / "escape.wav");

    for (const std::string& name : {outside.string(), std::string("../outside.wav"), std::string("escape.wav")}) {
        SCOPED_TRACE(name);
        RecordingProject p = device;
        p.media.screen = name;
        ExportPipelineServices s = services();
        std::vector<fs::path> probed;
        s.hasUsableSound = [&probed](const fs::path& file) {
            probed.push_back(file);
            return true;
        };
        const fs::path output = folder() / "case.mp4";
        fs::remove(output);
        const auto result = exportMP4(p, package, configuration(output, ExportFormat::mp4, 30), {}, {}, s);
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_TRUE(probed.empty()) << probed.front();
        EXPECT_EQ(result->warnings, std::vector{ExportWarning::embeddedScreenAudioUnavailable});
    }
}

TEST_F(ExportPipelinesTest, FailuresAndCancellationLeaveNothingBehind)
{
    const fs::path output = folder() / "out.mp4";
    // An empty timeline fails before anything is made.
    for (const ExportFormat format : allCases<ExportFormat>()) {
        const auto empty = runExportPipeline(project(0.0), "/nowhere", configuration(output, format, 30), {}, {}, services());
        ASSERT_FALSE(empty);
        EXPECT_EQ(empty.error().kind, ExportPipelineError::Kind::emptyTrimRange);
        EXPECT_EQ(m_log.renderersMade, 0);
    }
    // A frame that can't be rendered ends the run with the renderer's reason.
    for (const ExportFormat format : allCases<ExportFormat>()) {
        const auto failed = runExportPipeline(project(2.0), "/nowhere", configuration(output, format, 30), {}, {},
                                              services(false, 1.0));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, ExportPipelineError::Kind::renderFailed);
        EXPECT_NE(failed.error().description().find("picture couldn't be read"), std::string::npos);
    }
    // A stop during the frame loop ends it there.
    for (const ExportFormat format : allCases<ExportFormat>()) {
        std::stop_source stop;
        const auto cancelled = runExportPipeline(project(30.0), "/nowhere", configuration(output, format, 30),
                                                 [&](double p) {
                                                     if (p > 0.05)
                                                         stop.request_stop();
                                                 },
                                                 stop.get_token(), services());
        ASSERT_FALSE(cancelled);
        EXPECT_EQ(cancelled.error().kind, ExportPipelineError::Kind::cancelled);
        EXPECT_LT(m_log.times.size(), 600u);
    }
    EXPECT_TRUE(fs::is_empty(workFolder()));
    // A failed or cancelled MP4 run leaves no output file; the coordinator takes away a partial GIF.
    fs::remove(output.parent_path() / "out.gif");
    EXPECT_FALSE(fs::exists(output));
}

// Files that stop growing part way, as on a full disk: the writer's failure ends the export, and
// nothing it wrote is left behind.
TEST_F(ExportPipelinesTest, AFullDiskFailsTheExportAndLeavesNoWorkingFiles)
{
    struct Case {
        ExportFormat format;
        ExportPipelineError::Kind kind;
    };
    for (const Case c : {Case{ExportFormat::mp4, ExportPipelineError::Kind::writerFailed},
                         Case{ExportFormat::gif, ExportPipelineError::Kind::cannotCreateGIF}}) {
        const fs::path output = folder() / (std::string("full.") + std::string(rawValue(c.format)));
        const ExportPipelineServices s = services(true);
        const auto result = [&] {
            const test::ScopedFileSizeLimit limit(64 * 1024);
            return runExportPipeline(project(3.0, {640, 360}), "/nowhere", configuration(output, c.format, 30), {}, {},
                                     s);
        }();
        ASSERT_FALSE(result) << rawValue(c.format);
        EXPECT_EQ(result.error().kind, c.kind) << result.error().description();
        EXPECT_TRUE(fs::is_empty(workFolder()));
    }
}

// A destination or temporary folder that can't take the file is found before the first frame, and
// the error says what is wrong where.
TEST_F(ExportPipelinesTest, StorageProblemsAreFoundBeforeTheFirstFrame)
{
    std::ofstream(folder() / "a-file") << "x";
    struct Case {
        const char* name;
        fs::path output;
        fs::path temporary; // empty: the fixture's
        std::optional<rlim_t> fileSizeLimit;
        StorageProblem problem;
        bool temporaryFolder;
    };
    for (const ExportFormat format : allCases<ExportFormat>()) {
        const std::string extension(rawValue(format));
        const Case cases[] = {
            {"missing destination folder", folder() / "gone" / ("out." + extension), {}, {},
             StorageProblem::missingFolder, false},
            {"full disk", folder() / ("full." + extension), {}, 16 * 1024, StorageProblem::diskFull, false},
            {"temporary folder under a file", folder() / ("t." + extension), folder() / "a-file" / "tmp", {},
             StorageProblem::missingFolder, true},
        };
        for (const Case& c : cases) {
            if (format == ExportFormat::gif && c.temporaryFolder)
                continue; // a GIF is written straight into its file
            m_log.times.clear();
            m_log.renderersMade = 0;
            ExportPipelineServices s = services();
            if (!c.temporary.empty())
                s.temporaryDirectory = c.temporary;
            const auto result = [&] {
                std::optional<test::ScopedFileSizeLimit> limit;
                if (c.fileSizeLimit)
                    limit.emplace(*c.fileSizeLimit);
                return runExportPipeline(project(2.0), "/nowhere", configuration(c.output, format, 30), {}, {}, s);
            }();
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().kind, ExportPipelineError::Kind::fileSystem) << c.name;
            ASSERT_TRUE(result.error().storage) << c.name << ": " << result.error().description();
            EXPECT_EQ(result.error().storage->problem, c.problem) << c.name;
            EXPECT_EQ(result.error().storage->temporaryFolder, c.temporaryFolder) << c.name;
            EXPECT_TRUE(m_log.times.empty()) << c.name;
            EXPECT_EQ(m_log.renderersMade, 0) << c.name;
            EXPECT_TRUE(fs::is_empty(workFolder())) << c.name;
        }
    }
}

struct GifFrames {
    int count = 0;
    std::int64_t totalCentiseconds = 0;
    std::vector<std::int64_t> delays;
};

GifFrames gifFrames(const fs::path& file)
{
    GifFrames frames;
    const QStringList lines = ffprobe(file, {"-show_entries", "packet=duration", "-of", "csv=p=0"}).text.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        ++frames.count;
        frames.delays.push_back(line.toLongLong());
        frames.totalCentiseconds += line.toLongLong();
    }
    return frames;
}

TEST_F(ExportPipelinesTest, GifFramesAddUpToTheTimelineAndLoopForever)
{
    struct Case {
        double seconds;
        std::int64_t configuredFps;
        int frames;
        std::int64_t centiseconds;
    };
    for (const Case& c : {Case{2.0, 15, 30, 200}, Case{2.0, 10, 20, 200}, Case{2.0, 60, 30, 200}, Case{0.05, 10, 1, 10}}) {
        const fs::path output = folder() / "out.gif";
        fs::remove(output);
        std::vector<double> progress;
        const auto result = exportGIF(project(c.seconds), "/nowhere", configuration(output, ExportFormat::gif, c.configuredFps),
                                      [&](double p) { progress.push_back(p); }, {}, services());
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_TRUE(result->warnings.empty());
        const GifFrames frames = gifFrames(output);
        EXPECT_EQ(frames.count, c.frames) << c.seconds << " s at " << c.configuredFps;
        EXPECT_EQ(frames.totalCentiseconds, c.centiseconds) << c.seconds << " s at " << c.configuredFps;
        EXPECT_EQ(progress.back(), 1.0);

        std::ifstream in(output, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
        const auto netscape = bytes.find("NETSCAPE2.0");
        ASSERT_NE(netscape, std::string::npos);
        EXPECT_EQ(bytes.substr(netscape + 11, 5), std::string("\x03\x01\x00\x00\x00", 5)); // loop count 0
    }
    const GifFrames fifteen = [&] {
        const fs::path output = folder() / "fifteen.gif";
        EXPECT_TRUE(exportGIF(project(1.0), "/nowhere", configuration(output, ExportFormat::gif, 15), {}, {}, services()));
        return gifFrames(output);
    }();
    EXPECT_EQ(std::vector<std::int64_t>(fifteen.delays.begin(), fifteen.delays.begin() + 5),
              (std::vector<std::int64_t>{7, 6, 7, 7, 6}));
}

TEST_F(ExportPipelinesTest, GifWarnsOnlyAboutAudioTracks)
{
    MediaFixtures media;
    const fs::path package = folder() / "Tone.pallastrome";
    RecordingProject tracks = withTone(project(0.2), media, package, 1.0);
    tracks.audioTracks = std::vector{tracks.audioTracks[0], tracks.audioTracks[0]};
    RecordingProject clicks = project(0.2);
    clicks.cursor.clickSoundOption = ClickSoundOption::soft;
    const auto warningsOf = [&](const RecordingProject& p) {
        const fs::path output = folder() / "w.gif";
        fs::remove(output);
        const auto result = exportGIF(p, package, configuration(output, ExportFormat::gif, 10), {}, {}, services());
        EXPECT_TRUE(result);
        return result ? result->warnings : std::vector<ExportWarning>{};
    };
    EXPECT_EQ(warningsOf(tracks), std::vector{ExportWarning::gifHasNoAudio});
    EXPECT_TRUE(warningsOf(clicks).empty());
}

} // namespace
} // namespace pal
