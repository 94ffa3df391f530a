// Editor playback: the composition player and the view model's tick.
//  - sustained decoding and dropped pictures at rates 1, 2, 4 and 8 on 1080p60 and 2160p30 H.264
//    (2 s between key frames), with ffmpeg's own decoding speed of the same file beside it;
//  - exact-seek latency (call to completion) at random instants of the 1080p60 file;
//  - the cost of one view-model tick on a project of 1,000 clip pieces, 8 audio tracks and 5,000
//    clicks and key presses, with a follower that asks for the mappers as the sound schedules do.
// Makes its own inputs with the ffmpeg tool.
//   build/bench/video_playback/bench_video_playback [seconds of video, default 8]

#include "editor/model/EditorViewModel.h"
#include "platform/media/CompositionPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int decoderThreads = 2;
const QSize previewSize{1920, 1080};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

bool runFfmpeg(const QStringList& arguments, double* seconds = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now();
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    const bool ok = ffmpeg.waitForFinished(900000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (seconds)
        *seconds = millisecondsSince(start) / 1000;
    return ok;
}

struct Input {
    QString name;
    QSize size;
    int fps = 0;
    std::filesystem::path path;
};

bool makeInput(Input& input, const QTemporaryDir& folder, int seconds)
{
    const QString path = folder.filePath(input.name + ".mp4");
    const QString g = QString::number(2 * input.fps);
    input.path = path.toStdString();
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("testsrc2=s=%1x%2:r=%3:d=%4").arg(input.size.width()).arg(input.size.height()).arg(input.fps).arg(seconds),
                      "-c:v", "libx264", "-preset", "veryfast", "-g", g, "-keyint_min", g, "-sc_threshold", "0",
                      "-pix_fmt", "yuv420p", path});
}

void runEventsFor(std::chrono::milliseconds span)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

std::unique_ptr<pal::CompositionPlayer> playerOn(const Input& input, double seconds)
{
    auto player = pal::makeCompositionPlayer({pal::steadyMediaClock(), decoderThreads});
    player->replaceCurrentItem(std::make_shared<const pal::EditedComposition>(
        pal::EditedComposition::wholeFile(input.path, pal::MediaTime{}, *pal::MediaTime::fromSeconds(seconds))));
    player->addFrameConsumer(previewSize, [] {});
    return player;
}

void playbackRates(const Input& input, int seconds)
{
    double ffmpegSeconds = 0;
    runFfmpeg({"-threads", QString::number(decoderThreads), "-i", QString::fromStdString(input.path.string()), "-f", "null", "-"},
              &ffmpegSeconds);
    std::printf("%s: ffmpeg -threads %d decode to null: %.1f frames/s\n", qPrintable(input.name), decoderThreads,
                seconds * input.fps / ffmpegSeconds);
    for (const float rate : {1.0f, 2.0f, 4.0f, 8.0f}) {
        auto player = playerOn(input, seconds);
        bool seeked = false;
        player->seek(pal::MediaTime{}, {}, {}, [&](bool) { seeked = true; });
        waitFor([&] { return seeked; }, 10s);
        const auto before = player->statistics();
        // Play at most 3 s of wall time, never into the end of the file.
        const double wall = std::min(3.0, (seconds - 0.5) / rate);
        const auto start = Clock::now();
        player->setRate(rate);
        runEventsFor(std::chrono::milliseconds(std::int64_t(wall * 1000)));
        const double elapsed = millisecondsSince(start) / 1000;
        const auto after = player->statistics();
        const double decoded = double(after.framesDecoded - before.framesDecoded);
        const double presented = double(after.framesPresented - before.framesPresented);
        // Pictures due on screen: the source's pictures passed, but no more than the preview's 60 a second.
        const double due = std::min(elapsed * rate * input.fps, elapsed * 60.0);
        std::printf("  rate %g: decoded %.1f frames/s, presented %.1f frames/s, dropped %.1f %% of %.0f due\n", rate,
                    decoded / elapsed, presented / elapsed, 100.0 * std::max(0.0, 1.0 - presented / due), due);
    }
}

void exactSeekLatency(const Input& input, int seconds)
{
    auto player = playerOn(input, seconds);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> instant(0.0, seconds - 0.1);
    std::vector<double> latencies;
    for (int i = 0; i < 40; ++i) {
        bool finished = false;
        const auto start = Clock::now();
        player->seek(*pal::MediaTime::fromSeconds(instant(random)), {}, {}, [&](bool done) { finished = done; });
        if (!waitFor([&] { return finished; }, 10s)) {
            std::printf("  seek %d never finished\n", i);
            continue;
        }
        latencies.push_back(millisecondsSince(start));
    }
    std::printf("%s exact seek, 2 s between key frames, %d decoder threads: p50 %.1f ms, p95 %.1f ms (%zu seeks)\n",
                qPrintable(input.name), decoderThreads, percentile(latencies, 0.5), percentile(latencies, 0.95),
                latencies.size());
}

// The tick alone: a player that only keeps observers, a scheduler that runs posted work on demand.
class TickPlayer final : public pal::CompositionPlayer {
public:
    void replaceCurrentItem(Item item) override { m_item = std::move(item); }
    Item currentItem() const override { return m_item; }
    double currentTime() const override { return 0; }
    void seek(pal::MediaTime, pal::MediaTime, pal::MediaTime, SeekCompletion completion) override
    {
        if (completion)
            completion(true);
    }
    void setRate(float rate) override { m_rate = rate; }
    float rate() const override { return m_rate; }
    ObserverToken addPeriodicTimeObserver(pal::MediaTime, std::function<void(double)> callback) override
    {
        observer = std::move(callback);
        return 1;
    }
    void removeTimeObserver(ObserverToken) override { observer = {}; }
    ObserverToken addEndObserver(const Item&, std::function<void()>) override { return 2; }
    void removeEndObserver(ObserverToken) override {}
    ObserverToken addFrameConsumer(QSize, std::function<void()>) override { return 3; }
    void removeFrameConsumer(ObserverToken) override {}
    pal::PlayerFrame currentFrame() const override { return {}; }
    std::optional<pal::MediaError> itemError() const override { return std::nullopt; }
    pal::PlayerStatistics statistics() const override { return {}; }

    std::function<void(double)> observer;

private:
    Item m_item;
    float m_rate = 0;
};

class TickServices final : public pal::EditorMediaServices {
public:
    std::unique_ptr<pal::CompositionPlayer> makePlayer() override
    {
        auto player = std::make_unique<TickPlayer>();
        players.push_back(player.get());
        return player;
    }
    void loadDuration(const std::filesystem::path&, std::function<void(DurationResult)>) override {}
    void buildTimelineItem(pal::TimelineItemRequest, std::stop_token, std::function<void(ItemResult)>) override {}
    std::vector<TickPlayer*> players;
};

class QueueScheduler final : public pal::Scheduler {
public:
    struct Handle final : pal::ScheduledTask {
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        ~Handle() override { *alive = false; }
    };
    // Posted work runs at the next runAll(); delayed work (saves, quiet-time rebuilds) never does.
    std::unique_ptr<pal::ScheduledTask> schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        auto handle = std::make_unique<Handle>();
        if (delay.count() == 0)
            m_tasks.push_back({handle->alive, std::move(task)});
        return handle;
    }
    void runAll()
    {
        auto tasks = std::exchange(m_tasks, {});
        for (auto& [alive, task] : tasks)
            if (*alive)
                task();
    }

private:
    std::vector<std::pair<std::shared_ptr<bool>, std::function<void()>>> m_tasks;
};

// What the sound schedules ask of the model on every tick.
class MapperFollower final : public pal::EditorPlaybackFollower {
public:
    explicit MapperFollower(pal::EditorViewModel& model) : m_model(model) {}
    void updateAudioPlayback(double, bool, double) override {}
    void setAudioRate(float) override {}
    void pauseAudio() override {}
    void syncAudioTrackPlayers() override {}
    void syncOverlayPlayers(double, double) override {}
    void updateOverlayPlayers(double) override {}
    void playDueClickSounds(double time) override { sink += m_model.screenMapper().sourceTime(time).value_or(0); }
    void playDueKeySounds(double time) override { sink += m_model.keySoundMapper().sourceTime(time).value_or(0); }
    void resetSoundSchedules(double) override {}
    void tearDown() override {}
    double sink = 0;

private:
    pal::EditorViewModel& m_model;
};

void tickCost()
{
    pal::RecordingProject project;
    project.media.screen = "screen.mov";
    std::vector<pal::ClipSegment> pieces;
    for (int i = 0; i < 1000; ++i) {
        pal::ClipSegment piece;
        piece.id = pal::Uuid::random();
        piece.sourceStart = i;
        piece.sourceEnd = i + 0.9;
        piece.timelineStart = i;
        pieces.push_back(piece);
    }
    project.clipSegments = pieces;
    project.keySoundSegments = pieces;
    project.trimRange = {0, 1000};
    for (int i = 0; i < 8; ++i) {
        pal::AudioTrack track;
        track.id = pal::Uuid::random();
        project.audioTracks.push_back(track);
    }
    std::vector<pal::CursorEvent> clicks;
    std::vector<pal::KeyboardEvent> keys;
    for (int i = 0; i < 2500; ++i) {
        clicks.push_back({i * 0.4, 0.5, 0.5, pal::CursorType::arrow, pal::CursorEventKind::leftClick});
        pal::KeyboardEvent key;
        key.timestamp = i * 0.4 + 0.2;
        key.keyLabel = "a";
        keys.push_back(key);
    }

    QTemporaryDir package;
    QueueScheduler scheduler;
    TickServices services;
    pal::ProjectDocument document(project, package.path().toStdString(), scheduler, 1h, 1h);
    pal::EditorViewModel model(document, clicks, keys, {},
                               pal::EditorViewModelEnvironment{services, scheduler, [](pal::EditorViewModel& m) {
                                                                   return std::make_unique<MapperFollower>(m);
                                                               }});
    model.play();
    TickPlayer& player = *services.players.front();
    std::vector<double> costs;
    for (int i = 0; i < 3000; ++i) {
        // An edit every 300 ticks makes the next tick build the mappers again, as a drag in the timeline does.
        if (i % 300 == 299)
            document.modify([i](pal::RecordingProject& p) { p.clipSegments.edit()[0].sourceEnd = 0.5 + i * 1e-5; });
        const auto start = Clock::now();
        player.observer(i / 30.0);
        scheduler.runAll();
        costs.push_back(millisecondsSince(start) * 1000);
    }
    std::printf("view-model tick, 1,000 clip pieces, 8 audio tracks, 5,000 clicks and keys: p50 %.1f us, p95 %.1f us, "
                "max %.1f us (playhead reached %.2f s)\n",
                percentile(costs, 0.5), percentile(costs, 0.95), percentile(costs, 1.0), model.currentTime());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 8;
    QTemporaryDir folder;
    std::vector<Input> inputs{{"1080p60", {1920, 1080}, 60, {}}, {"2160p30", {3840, 2160}, 30, {}}};
    for (Input& input : inputs) {
        std::printf("making %d s of %s H.264...\n", seconds, qPrintable(input.name));
        if (!makeInput(input, folder, seconds)) {
            std::fprintf(stderr, "ffmpeg couldn't make the input\n");
            return 1;
        }
    }
    tickCost();
    for (const Input& input : inputs)
        playbackRates(input, seconds);
    exactSeekLatency(inputs.front(), seconds);
    return 0;
}
