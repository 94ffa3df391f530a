// Editor playback sound: whether the sound output keeps up with eight audio-track players (pitch-kept
// stretching at rates other than 1) and ten sound voices, and what the editor's tick costs. Run under
// scripts/test-session for the sound-server figures.
//   bench_playback [--seconds N]   (N: how long each rate plays; 60 by default)
#include "editor/audio/EditorPlaybackFollowers.h"
#include "project/TimelineMapper.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace pal;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The model the followers read: a project, a playhead that runs on the wall clock, the transport.
class BenchContext final : public PlaybackContext {
public:
    RecordingProject project_;
    std::filesystem::path package;
    double time = 0;
    bool playing = false;
    double rate = 1;

    const RecordingProject& project() const override { return project_; }
    const std::filesystem::path& packagePath() const override { return package; }
    const TimelineMapper& screenMapper() override
    {
        if (!m_screen || m_clipSegments != project_.clipSegments) {
            m_screen = TimelineMapper(project_.clipSegments.items(), project_.trimRange.start, project_.trimRange.end);
            m_clipSegments = project_.clipSegments;
        }
        return *m_screen;
    }
    const TimelineMapper& keySoundMapper() override { return screenMapper(); }
    double currentTime() const override { return time; }
    double screenDuration() const override { return project_.trimRange.end; }
    bool isPlaying() const override { return playing; }
    double playbackRate() const override { return rate; }
    int previewUpdateFPS() const override { return 30; }

private:
    std::optional<TimelineMapper> m_screen;
    CowList<ClipSegment> m_clipSegments;
};

bool makeSound(const QString& file, double frequency, double seconds)
{
    return QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        QString("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds),
                                        "-ac", "2", "-c:a", "aac", "-b:a", "128k", file})
           == 0;
}

// A timeline of `pieces` clip pieces over `seconds` of recording, eight looping tracks over
// 30-second AAC files (one of them a voice, so music is lowered), a click and a key press every
// `eventSpacing` seconds.
void buildProject(BenchContext& context, double seconds, int pieces, double eventSpacing,
                  std::vector<double>& clicks, std::vector<KeyboardEvent>& keys)
{
    RecordingProject& project = context.project_;
    project.trimRange = {0, seconds};
    std::vector<ClipSegment> segments;
    for (int i = 0; i < pieces; ++i) {
        ClipSegment piece;
        piece.id = Uuid::random();
        piece.sourceStart = seconds * i / pieces;
        piece.sourceEnd = seconds * (i + 1) / pieces;
        piece.timelineStart = piece.sourceStart;
        segments.push_back(piece);
    }
    project.clipSegments = segments;
    std::vector<AudioTrack> tracks;
    for (int i = 0; i < 8; ++i) {
        AudioTrack track;
        track.id = Uuid::random();
        track.kind = i == 0 ? AudioTrackKind::microphone : AudioTrackKind::imported;
        track.role = i == 0 ? AudioTrackRole::voice : AudioTrackRole::music;
        track.timeBase = AudioTimeBase::outputLocked;
        track.mediaPath = "track" + std::to_string(i) + ".m4a";
        track.volume = 0.1;
        AudioClip clip;
        clip.id = Uuid::random();
        clip.timelineEnd = seconds;
        clip.loops = true;
        track.clips = std::vector{clip};
        tracks.push_back(track);
    }
    project.audioTracks = tracks;
    project.cursor.clickSoundOption = ClickSoundOption::classic;
    project.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    for (double t = eventSpacing; t < seconds; t += eventSpacing) {
        clicks.push_back(t);
        KeyboardEvent key;
        key.id = Uuid::random();
        key.timestamp = t + eventSpacing / 2;
        key.keyLabel = "A";
        keys.push_back(key);
    }
}

void waitForAnalyses(EditorPlaybackFollowers& followers)
{
    while (!followers.audio().analysis().runningTrackIDs().empty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::shared_ptr<SoundClip> clickClip()
{
    auto clip = std::make_shared<SoundClip>();
    for (int i = 0; i < audioOutputSampleRate / 5; ++i) {
        const float v = 0.1f * float(std::sin(0.3 * i) * std::exp(-i / 2000.0));
        clip->samples.insert(clip->samples.end(), {v, v});
    }
    return clip;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 60;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);

    QTemporaryDir folder;
    for (int i = 0; i < 8; ++i)
        if (!makeSound(folder.filePath(QString("track%1.m4a").arg(i)), 220 + 55 * i, 30)) {
            std::fprintf(stderr, "ffmpeg could not make the sound files\n");
            return 1;
        }

    // 1. The tick's own cost, on an output nobody pulls: 1,000 clip pieces, 5,000 clicks and 5,000 key
    // presses over 10 minutes, 8 tracks.
    {
        auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
        BenchContext context;
        context.package = folder.path().toStdString();
        std::vector<double> clicks;
        std::vector<KeyboardEvent> keys;
        buildProject(context, 600, 1000, 0.12, clicks, keys);
        LiveClickSoundPlayer clickPlayer(*output);
        LiveKeySoundPlayer keyPlayer(*output);
        LiveEditorSoundEffects effects(clickPlayer, keyPlayer);
        EditorPlaybackFollowers followers(context, soundOutputTrackPlayers(*output), OverlayVideoPlayerFactory(), effects,
                                          clicks, keys);
        followers.audio().syncAudioTrackPlayers();
        waitForAnalyses(followers);
        context.playing = true;
        followers.play(0);
        std::vector<double> costs;
        for (int tick = 1; tick <= 3000; ++tick) {
            context.time = tick / 30.0;
            const auto start = Clock::now();
            followers.tick(context.time);
            costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::ranges::sort(costs);
        std::printf("tick with 8 tracks, 1000 clip pieces, %zu clicks and %zu keys: median %.1f us, p99 %.1f us, "
                    "max %.1f us\n",
                    clicks.size(), keys.size(), costs[costs.size() / 2], costs[costs.size() * 99 / 100], costs.back());
        followers.tearDown();
    }

    // 2. Underruns on the sound server, at rate 1 and rate 8.
    auto output = AudioOutput::create(AudioOutput::Backend::pulseAudio);
    if (output->backend() != AudioOutput::Backend::pulseAudio) {
        std::printf("no sound server: underrun figures skipped\n");
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3)); // an idle sink settles into the stream's latency
    LiveClickSoundPlayer clickPlayer(*output);
    LiveKeySoundPlayer keyPlayer(*output);
    LiveEditorSoundEffects effects(clickPlayer, keyPlayer);
    std::vector<std::shared_ptr<AudioVoice>> voices;
    for (int i = 0; i < 10; ++i)
        voices.push_back(output->makeVoice(clickClip()));

    for (const double rate : {1.0, 8.0}) {
        BenchContext context;
        context.package = folder.path().toStdString();
        context.rate = rate;
        std::vector<double> clicks;
        std::vector<KeyboardEvent> keys;
        buildProject(context, seconds * rate + 10, 20, 0.5, clicks, keys);
        EditorPlaybackFollowers followers(context, soundOutputTrackPlayers(*output), OverlayVideoPlayerFactory(), effects,
                                          clicks, keys);
        followers.audio().syncAudioTrackPlayers();
        waitForAnalyses(followers);
        followers.jump(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        const auto underrunsBefore = output->underruns();
        const double cpuBefore = cpuSeconds();
        context.playing = true;
        const auto started = Clock::now();
        followers.play(0);
        int tick = 0;
        for (auto next = started; ; next += std::chrono::microseconds(33333)) {
            std::this_thread::sleep_until(next);
            const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
            if (elapsed >= seconds)
                break;
            context.time = elapsed * rate;
            followers.tick(context.time);
            if (++tick % 3 == 0) // the ten voices sound all the time
                for (auto& voice : voices)
                    voice->play(0.1f);
            QCoreApplication::processEvents();
        }
        const double cpu = cpuSeconds() - cpuBefore;
        followers.pause(context.time);
        std::printf("rate %.0f: underruns in %.0f s with 8 track players and 10 voices: %lld; CPU %.1f %% of one core; "
                    "stream latency %.1f ms\n",
                    rate, seconds, (long long)(output->underruns() - underrunsBefore), cpu / seconds * 100,
                    output->latencySeconds() * 1000);
        followers.tearDown();
    }
    return 0;
}
