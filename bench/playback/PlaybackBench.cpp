// Editor playback sound, heard on the sound server's monitor. Run under scripts/test-session, pinned
// for the 2-core figures:
//   taskset -c 0,1 scripts/test-session build/bench/playback/bench_playback [--seconds N] [--load N]
// (N seconds for each underrun watch, 60 by default; --load N: N busy threads beside it, on the same
// cores.) It prints:
//  - the cost of the followers' tick (8 tracks, 1,000 clip pieces, 5,000 clicks and key presses);
//  - audible latency: from a sound's play() call to its first sample on the sink's monitor;
//  - a paused editor: the CPU this process and the sound server take while its sound is paused, and
//    how soon a sound played then is heard, against the latency measured while playing;
//  - A/V offset: the editor's view model plays a frame-numbered 1080p60 recording cut into pieces at
//    1x, 2x and 0.5x with a gap, and its recorded sound with a short tone every half second, at preview
//    speeds 1x, 2x and 4x; for every tone heard on the monitor, when it was heard against when the
//    playhead reached it in the pictures the player handed over. Per piece: mean and largest offset;
//    tones where the pictures stalled for more than 50 ms are listed on their own;
//  - underruns of the output while 8 track players (stretched at rate 8 as well) and 10 sound voices
//    play for N seconds.
#include "editor/audio/EditorPlaybackFollowers.h"
#include "editor/audio/OverlayMoviePlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/model/EditorViewModel.h"
#include "platform/audio/AudioFilePlayer.h"
#include "project/TimelineMapper.h"
#include "support/FrameWatch.h"
#include "support/ProcessCpu.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <map>
#include <mutex>
#include <thread>

using namespace pal;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The clock the players and the output run on.
double clockNow()
{
    return steadyMediaClock()->seconds();
}

void runEventsFor(std::chrono::duration<double> span)
{
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    return true;
}

bool ffmpeg(const QStringList& arguments)
{
    return QProcess::execute("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments) == 0;
}

// Busy threads beside the bench, for the figures under load.
class Load {
public:
    explicit Load(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([](std::stop_token stop) {
                volatile double x = 1;
                while (!stop.stop_requested())
                    x = std::sqrt(x + 1.0);
            });
    }

private:
    std::vector<std::jthread> m_threads;
};

// The sink's monitor, each sample stamped with when it was heard (on the players' clock).
class MonitorRecording {
public:
    MonitorRecording()
    {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, 1};
        pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                                  std::uint32_t(pa_usec_to_bytes(2000, &format))};
        int error = 0;
        m_stream = pa_simple_new(nullptr, "pallastrome-bench", PA_STREAM_RECORD, "pallastrome_null.monitor", "monitor",
                                 &format, nullptr, &attributes, &error);
        if (!m_stream)
            return;
        m_reader = std::jthread([this](std::stop_token stop) {
            std::vector<float> piece(audioOutputSampleRate / 500); // 2 ms
            int error = 0;
            while (!stop.stop_requested()) {
                if (pa_simple_read(m_stream, piece.data(), piece.size() * sizeof(float), &error) < 0)
                    return;
                const double readAt = clockNow();
                const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
                // The last sample read was heard `latency` before it could be read.
                const double lastHeard = readAt - double(latency) / 1e6;
                std::lock_guard lock(m_mutex);
                for (std::size_t i = 0; i < piece.size(); ++i) {
                    m_samples.push_back(piece[i]);
                    m_heardAt.push_back(lastHeard - double(piece.size() - 1 - i) / audioOutputSampleRate);
                }
            }
        });
    }
    ~MonitorRecording()
    {
        m_reader = {};
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool isOpen() const { return m_stream != nullptr; }
    // When sound first went above the level after `from`; negative when it didn't.
    double firstHeardAfter(double from, float level)
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_samples.size(); ++i)
            if (m_heardAt[i] >= from && std::abs(m_samples[i]) > level)
                return m_heardAt[i];
        return -1;
    }
    // The middle of the sound's energy from `from` to `to`; negative without sound.
    double centreOfSound(double from, double to)
    {
        std::lock_guard lock(m_mutex);
        double energy = 0;
        double moment = 0;
        for (std::size_t i = 0; i < m_samples.size(); ++i)
            if (m_heardAt[i] >= from && m_heardAt[i] <= to) {
                const double e = double(m_samples[i]) * m_samples[i];
                energy += e;
                moment += e * m_heardAt[i];
            }
        return energy > 0 ? moment / energy : -1;
    }
    // Every onset of sound above the level, at least `gap` apart.
    std::vector<double> onsets(double from, double to, float level, double gap)
    {
        std::lock_guard lock(m_mutex);
        std::vector<double> found;
        for (std::size_t i = 0; i < m_samples.size(); ++i)
            if (m_heardAt[i] >= from && m_heardAt[i] <= to && std::abs(m_samples[i]) > level
                && (found.empty() || m_heardAt[i] - found.back() > gap))
                found.push_back(m_heardAt[i]);
        return found;
    }

private:
    pa_simple* m_stream = nullptr;
    std::mutex m_mutex;
    std::vector<float> m_samples;
    std::vector<double> m_heardAt;
    std::jthread m_reader;
};

std::shared_ptr<SoundClip> clickClip(float amplitude, double seconds)
{
    auto clip = std::make_shared<SoundClip>();
    for (int i = 0; i < int(seconds * audioOutputSampleRate); ++i) {
        const float v = amplitude * float(std::sin(0.3 * i) * std::exp(-i / 2000.0));
        clip->samples.insert(clip->samples.end(), {v, v});
    }
    return clip;
}

// ---- The followers' tick and the underruns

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
    return ffmpeg({"-f", "lavfi", "-i", QString("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds),
                   "-ac", "2", "-c:a", "aac", "-b:a", "128k", file});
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

void tickCost(const QTemporaryDir& folder)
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
    std::printf("tick with 8 tracks, 1000 clip pieces, %zu clicks and %zu keys: median %.1f us, p99 %.1f us, max %.1f us\n",
                clicks.size(), keys.size(), costs[costs.size() / 2], costs[costs.size() * 99 / 100], costs.back());
    followers.tearDown();
}

void underruns(AudioOutput& output, const QTemporaryDir& folder, double seconds, int load)
{
    LiveClickSoundPlayer clickPlayer(output);
    LiveKeySoundPlayer keyPlayer(output);
    LiveEditorSoundEffects effects(clickPlayer, keyPlayer);
    std::vector<std::shared_ptr<AudioVoice>> voices;
    for (int i = 0; i < 10; ++i)
        voices.push_back(output.makeVoice(clickClip(0.1f, 0.2)));

    for (const double rate : {1.0, 8.0}) {
        BenchContext context;
        context.package = folder.path().toStdString();
        context.rate = rate;
        std::vector<double> clicks;
        std::vector<KeyboardEvent> keys;
        buildProject(context, seconds * rate + 10, 20, 0.5, clicks, keys);
        EditorPlaybackFollowers followers(context, soundOutputTrackPlayers(output), OverlayVideoPlayerFactory(), effects,
                                          clicks, keys);
        followers.audio().syncAudioTrackPlayers();
        waitForAnalyses(followers);
        followers.jump(0, 0);
        std::this_thread::sleep_for(500ms);

        const Load busy(load);
        const auto underrunsBefore = output.underruns();
        const double cpuBefore = cpuSeconds();
        context.playing = true;
        const auto started = Clock::now();
        followers.play(0);
        int tick = 0;
        for (auto next = started;; next += std::chrono::microseconds(33333)) {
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
        const auto count = output.underruns() - underrunsBefore;
        std::printf("rate %.0f, %d busy threads: underruns in %.0f s with 8 track players and 10 voices: %lld (%.1f a "
                    "minute); CPU %.1f %% of one core (the busy threads included); stream latency %.1f ms\n",
                    rate, load, seconds, (long long)count, double(count) * 60 / seconds, cpu / seconds * 100,
                    output.latencySeconds() * 1000);
        followers.tearDown();
    }
}

// ---- Audible latency

void audibleLatency(AudioOutput& output)
{
    MonitorRecording monitor;
    if (!monitor.isOpen()) {
        std::printf("no monitor of the null sink: audible latency skipped\n");
        return;
    }
    std::this_thread::sleep_for(300ms);
    auto voice = output.makeVoice(clickClip(0.6f, 0.05));
    std::vector<double> latencies;
    for (int k = 0; k < 20; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 7 * k));
        const double played = clockNow();
        voice->play(1.0f);
        std::this_thread::sleep_for(250ms);
        const double heard = monitor.firstHeardAfter(played - 0.05, 0.05f);
        if (heard > 0)
            latencies.push_back((heard - played) * 1000);
    }
    std::ranges::sort(latencies);
    if (latencies.empty()) {
        std::printf("audible latency: nothing heard\n");
        return;
    }
    std::printf("audible latency, play() to the first sample on the sink's monitor: median %.1f ms, min %.1f ms, max %.1f ms "
                "(%zu sounds; the output reports %.1f ms)\n",
                latencies[latencies.size() / 2], latencies.front(), latencies.back(), latencies.size(),
                output.latencySeconds() * 1000);

    // A sound asked to be heard 200 ms from now: when it is.
    std::vector<double> errors;
    for (int k = 0; k < 20; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 7 * k));
        const double due = clockNow() + 0.2;
        voice->play(1.0f, due);
        std::this_thread::sleep_for(450ms);
        const double heard = monitor.firstHeardAfter(due - 0.15, 0.05f);
        if (heard > 0)
            errors.push_back((heard - due) * 1000);
    }
    std::ranges::sort(errors);
    if (!errors.empty())
        std::printf("a sound placed 200 ms ahead is heard off its moment by: median %+.1f ms, min %+.1f ms, max %+.1f ms\n",
                    errors[errors.size() / 2], errors.front(), errors.back());

    // A file played from 0: its tone at 0.5 s, when heard against when it should be.
    QTemporaryDir folder;
    const QString file = folder.filePath("tone.wav");
    if (!ffmpeg({"-f", "lavfi", "-i", "aevalsrc='if(between(t,0.5,0.55),0.8*sin(2*PI*1000*t),0)':s=48000:d=2", "-ac", "2",
                 "-c:a", "pcm_f32le", file}))
        return;
    errors.clear();
    for (int k = 0; k < 10; ++k) {
        MediaOpenOptions wave;
        wave.allowedDemuxers = {"wav"};
        AudioFilePlayer player(output, file.toStdString(), wave);
        player.setVolume(1);
        player.seek(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + 7 * k));
        const double started = clockNow();
        player.setRate(1);
        std::this_thread::sleep_for(900ms);
        const double heard = monitor.firstHeardAfter(started + 0.3, 0.3f);
        if (heard > 0)
            errors.push_back((heard - started - 0.5) * 1000);
    }
    std::ranges::sort(errors);
    if (!errors.empty())
        std::printf("a file's sound 0.5 s after it starts playing is heard off its moment by: median %+.1f ms, min %+.1f ms, "
                    "max %+.1f ms\n", errors[errors.size() / 2], errors.front(), errors.back());
}

// ---- A paused editor

// What the editor's sound costs while it is paused (8 track players paused, the click and key voices
// quiet): this process and the sound server, over 5 s from 2 s after the pause; then how soon sound
// is heard when it plays again, against the latency the output measured while it played.
void pausedEditor(AudioOutput& output, const QTemporaryDir& folder)
{
    std::vector<std::unique_ptr<AudioFilePlayer>> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(std::make_unique<AudioFilePlayer>(output, folder.filePath(QString("track%1.m4a").arg(i)).toStdString()));
        players.back()->setVolume(0.1f);
        players.back()->setRate(1);
    }
    // Nothing else runs meanwhile: no event loop polling, no monitor read from the server.
    std::this_thread::sleep_for(1s);
    const double playingLatency = output.latencySeconds();
    for (auto& player : players)
        player->pause();
    std::this_thread::sleep_for(2s);
    const int server = bench::soundServerProcess();
    const auto measure = [&] {
        const double cpuBefore = cpuSeconds();
        const double serverBefore = server ? bench::processCpuSeconds(server) : 0;
        const auto start = Clock::now();
        std::this_thread::sleep_for(5s);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        return std::pair((cpuSeconds() - cpuBefore) / elapsed * 100,
                         server ? (bench::processCpuSeconds(server) - serverBefore) / elapsed * 100 : -1.0);
    };
    const bool rests = output.isResting();
    const auto [cpu, serverCpu] = measure();
    // For comparison, the stream kept running through the pause, mixing silence.
    class Running final : public AudioSource {
    public:
        void mixInto(float*, std::size_t, const MixTiming&) override {}
    };
    auto running = std::make_shared<Running>();
    output.addSource(running);
    std::this_thread::sleep_for(1s);
    const auto [runningCpu, runningServerCpu] = measure();
    output.removeSource(running.get());
    std::printf("paused editor, from 2 s after the pause, 5 s each: this process %.2f %% of a core, the sound server %.2f %% "
                "(the output %s); with the stream kept running: %.2f %% and %.2f %% (load %s)\n",
                cpu, serverCpu, rests ? "rests" : "runs", runningCpu, runningServerCpu, bench::loadAverage().c_str());
    std::this_thread::sleep_for(1500ms);

    // Playing again: a voice, as the clicks and keys sound, from the rest.
    MonitorRecording monitor;
    if (!monitor.isOpen())
        return;
    auto voice = output.makeVoice(clickClip(0.6f, 0.05));
    std::vector<double> latencies;
    for (int k = 0; k < 10; ++k) {
        runEventsFor(1500ms); // rests again
        const bool rested = output.isResting();
        const double played = clockNow();
        voice->play(1.0f);
        runEventsFor(400ms);
        const double heard = monitor.firstHeardAfter(played - 0.05, 0.05f);
        if (heard > 0 && rested)
            latencies.push_back((heard - played) * 1000);
    }
    std::ranges::sort(latencies);
    if (!latencies.empty())
        std::printf("playing again from the rest, play() to the first sample on the sink's monitor: median %.1f ms, max "
                    "%.1f ms (%zu sounds); the latency measured while playing was %.1f ms\n",
                    latencies[latencies.size() / 2], latencies.back(), latencies.size(), playingLatency * 1000);
}

// ---- A/V offset

using Presented = pal::bench::FrameWatch::Seen;

// When the pictures reached a timeline instant: between the two pictures around it, along the clock.
std::optional<double> pictureClockAt(const std::vector<Presented>& seen, double timeline)
{
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const Presented& a = seen[i - 1];
        const Presented& b = seen[i];
        if (a.timeline <= timeline && timeline <= b.timeline && b.timeline > a.timeline)
            return a.clock + (timeline - a.timeline) / (b.timeline - a.timeline) * (b.clock - a.clock);
    }
    return std::nullopt;
}

// The longest time without a new picture around a moment of the clock.
double longestPictureGap(const std::vector<Presented>& seen, double from, double to)
{
    double longest = 0;
    for (std::size_t i = 1; i < seen.size(); ++i)
        if (seen[i].clock >= from && seen[i - 1].clock <= to)
            longest = std::max(longest, seen[i].clock - seen[i - 1].clock);
    return longest;
}

void avOffset(AudioOutput& output, const QTemporaryDir& folder, int load)
{
    const std::filesystem::path package = folder.path().toStdString();
    // 12 s of frame-numbered 1080p60 and of sound with a 20 ms tone every half second.
    constexpr double toneSeconds = 0.02;
    QString graph = "color=black:s=1920x1080:r=60:d=12,format=yuv420p";
    for (int bit = 0; bit < 12; ++bit)
        graph += QString(",drawbox=x=%1*iw/12:y=0:w=iw/12+1:h=ih:color=white:t=fill:enable='mod(floor(n/%2),2)'").arg(bit).arg(1 << bit);
    if (!ffmpeg({"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "120",
                 "-pix_fmt", "yuv420p", QString::fromStdString((package / "screen.mp4").string())})
        || !ffmpeg({"-f", "lavfi", "-i", "aevalsrc='if(lt(mod(t,0.5),0.02),0.8*sin(2*PI*1000*t),0)':s=48000:d=12", "-ac", "2",
                    "-c:a", "pcm_f32le", QString::fromStdString((package / "system.wav").string())})) {
        std::printf("ffmpeg could not make the A/V input\n");
        return;
    }
    RecordingProject project;
    project.media.screen = "screen.mp4";
    project.source = {1920, 1080, 60};
    project.trimRange = {0, 12};
    // Source 0-3 at 1x, 3-7 at 2x, a second of gap, 7-9 at 0.5x: timeline 0-3, 3-5, (5-6), 6-10.
    const auto piece = [](double from, double to, double at, double speed) {
        ClipSegment made;
        made.id = Uuid::random();
        made.sourceStart = from;
        made.sourceEnd = to;
        made.timelineStart = at;
        made.speed = speed;
        return made;
    };
    project.clipSegments = std::vector<ClipSegment>{piece(0, 3, 0, 1), piece(3, 7, 3, 2), piece(7, 9, 6, 0.5)};
    AudioTrack sound;
    sound.id = Uuid::random();
    sound.kind = AudioTrackKind::system;
    sound.role = AudioTrackRole::program;
    sound.timeBase = AudioTimeBase::sourceLocked;
    sound.mediaPath = "system.wav";
    sound.isDetached = false;
    project.audioTracks = std::vector<AudioTrack>{sound};

    auto services = makeEditorMediaServices();
    ProjectDocument document(project, package, mainThreadScheduler(), 1h, 1h);
    EditorViewModel model(document, {}, {}, {},
                          EditorViewModelEnvironment{*services, mainThreadScheduler(),
                                                     editorPlaybackFollowers(soundOutputTrackPlayers(output),
                                                                             OverlayMoviePlayer::factory()),
                                                     &output});
    model.player().addFrameConsumer(QSize(640, 360), [] {});
    int swaps = 0;
    QObject::connect(&model, &EditorViewModel::compositionSwapped, [&] { ++swaps; });
    if (!waitFor([&] { return swaps > 0 && model.audioAssetDurations().contains(sound.id); })) {
        std::printf("the A/V project never opened\n");
        return;
    }
    MonitorRecording monitor;
    if (!monitor.isOpen()) {
        std::printf("no monitor of the null sink: A/V offset skipped\n");
        return;
    }
    const Load busy(load);
    const TimelineMapper mapper = model.screenMapper();
    const char* pieceNames[] = {"1x piece", "2x piece", "0.5x piece"};
    for (const PlaybackSpeed speed : {PlaybackSpeed::x1, PlaybackSpeed::x2, PlaybackSpeed::x4}) {
        model.pause();
        model.setPlaybackSpeed(speed);
        model.seek(0);
        runEventsFor(500ms);
        pal::bench::FrameWatch watch(model.sharedPlayer());
        const auto underrunsBefore = output.underruns();
        const double start = clockNow();
        model.play();
        waitFor([&] { return !model.isPlaying(); }, 30s);
        const double end = clockNow();
        runEventsFor(300ms);
        const auto seen = watch.take();

        // Each tone heard: which one it is, from where the pictures were then; its offset against when
        // the pictures reached it.
        std::map<int, std::vector<double>> offsets; // by piece
        std::vector<std::pair<double, double>> stalled; // offset and the pictures' stall, in ms
        for (const double heard : monitor.onsets(start, end + 0.2, 0.2f, 0.15 / playbackSpeedPlayerRate(speed))) {
            std::optional<double> pictureTimeline;
            for (std::size_t i = 1; i < seen.size() && !pictureTimeline; ++i)
                if (seen[i - 1].clock <= heard && heard <= seen[i].clock)
                    pictureTimeline = seen[i - 1].timeline + (heard - seen[i - 1].clock) / (seen[i].clock - seen[i - 1].clock)
                                                                 * (seen[i].timeline - seen[i - 1].timeline);
            if (!pictureTimeline)
                continue;
            const auto source = mapper.sourceTime(*pictureTimeline);
            if (!source)
                continue;
            const double tone = std::round(*source * 2) / 2; // tones every half second of the recording
            // A tone at a cut belongs to both sides of it: left out.
            if (tone == 0 || tone == 3 || tone == 7 || tone == 9)
                continue;
            const auto run = mapper.runIndexForSource(tone);
            if (!run || mapper.runs()[*run].isGap)
                continue;
            const auto& r = mapper.runs()[*run];
            const double toneTimeline = r.timelineStart + (tone - r.sourceStart) / r.speed;
            // Stretched sound spreads a tone's start: its middle is what is compared.
            const double trackRate = r.speed * playbackSpeedPlayerRate(speed);
            const double toneMiddle = toneTimeline + toneSeconds / 2 / r.speed;
            const double centre = monitor.centreOfSound(heard - 0.03, heard + 0.03 + toneSeconds / trackRate);
            const auto reachedMiddle = pictureClockAt(seen, toneMiddle);
            if (centre < 0 || !reachedMiddle)
                continue;
            const int pieceIndex = tone < 3 ? 0 : tone < 7 ? 1 : 2;
            // Where the pictures themselves stalled (the machine gave the player no time), the
            // moment they reached the tone is late by the stall: such tones are told apart.
            const double gap = longestPictureGap(seen, *reachedMiddle - 0.1, *reachedMiddle + 0.1);
            if (gap > 0.05) {
                stalled.push_back({(centre - *reachedMiddle) * 1000, gap * 1000});
                continue;
            }
            offsets[pieceIndex].push_back((centre - *reachedMiddle) * 1000);
        }
        std::printf("A/V offset at %s (middle of each tone heard minus when the pictures reached it), %d busy threads:",
                    playbackSpeedLabel(speed).c_str(),
                    load);
        for (const auto& [index, values] : offsets) {
            double sum = 0;
            double largest = 0;
            for (const double v : values) {
                sum += v;
                largest = std::abs(v) > std::abs(largest) ? v : largest;
            }
            std::printf(" %s: mean %+.1f ms, largest %+.1f ms (%zu tones);", pieceNames[index], sum / double(values.size()),
                        largest, values.size());
        }
        for (const auto& [offset, gap] : stalled)
            std::printf(" beside a %.0f ms stall of the pictures: %+.1f ms;", gap, offset);
        std::printf(" underruns %lld\n", (long long)(output.underruns() - underrunsBefore));
    }
    model.tearDown();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 60;
    int load = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc)
            load = std::atoi(argv[++i]);
    }

    QTemporaryDir folder;
    for (int i = 0; i < 8; ++i)
        if (!makeSound(folder.filePath(QString("track%1.m4a").arg(i)), 220 + 55 * i, 30)) {
            std::fprintf(stderr, "ffmpeg could not make the sound files\n");
            return 1;
        }
    tickCost(folder);

    auto output = AudioOutput::create(AudioOutput::Backend::pulseAudio);
    if (output->backend() != AudioOutput::Backend::pulseAudio) {
        std::printf("no sound server: the figures heard on it are skipped\n");
        return 0;
    }
    std::this_thread::sleep_for(3s); // an idle sink settles into the stream's latency
    audibleLatency(*output);
    pausedEditor(*output, folder);
    QTemporaryDir avFolder;
    avOffset(*output, avFolder, 0);
    if (load > 0)
        avOffset(*output, avFolder, load);
    underruns(*output, folder, seconds, 0);
    if (load > 0)
        underruns(*output, folder, seconds, load);
    return 0;
}
