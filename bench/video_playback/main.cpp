// Editor playback: the composition player and the view model's tick, on frame-numbered H.264 (each
// picture shows its number as a row of bars, 2 s between key frames) that the bench makes with the
// ffmpeg tool:
//  - playback at 1x for a minute on 1080p60 and 2160p30: pictures decoded and shown per second side
//    by side, and pictures missed (numbers due on screen that never showed), with ffmpeg's own decoding
//    speed of the same file beside it; and the same at 2x, 4x and 8x for a few seconds; on the light
//    input (bars alone) and on a heavy one (a moving test picture with grain, ~16 Mb/s at 1080p60 and
//    ~40 Mb/s at 2160p30);
//  - scrubbing: a drag at 2 s a second, forwards and backwards, with a tolerant seek every 33 ms as
//    the editor makes them: the longest time without a new picture;
//  - exact seeks at random instants of the 1080p60 file (call to completion), for the test fixture's
//    encoding (with B frames) and for the recorder's (ultrafast, no B frames);
//  - an item change at the playhead while playing (a timing edit), five times: how soon it took over
//    against two frames plus its own decoding, the longest time without a new picture around it, and
//    whether the pictures after it follow the new timeline;
//  - the cost of one view-model tick on a project of 1,000 clip pieces, 8 audio tracks and 5,000
//    clicks and key presses.
// Pin it for the 2-core figures:
//   taskset -c 0,1 build/bench/video_playback/bench_video_playback [--seconds N] [--quick | --only-1x] [--inputs DIR]
// (N: how long the 1x playback runs, 60 by default; --quick: 10 s of video and fewer seeks; --only-1x:
// nothing but the 1x playback of 1080p60 and 2160p30; --inputs DIR: the inputs are made in DIR and
// taken from there by later runs, instead of made again each run.)

#include "editor/model/EditorViewModel.h"
#include "platform/media/CompositionPlayer.h"
#include "support/FrameWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int decoderThreads = 0; // as the editor makes its players: the decoder chooses
constexpr int frameNumberBits = 12;
const QSize previewSize{1920, 1080};

double secondsNow()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

bool runFfmpeg(const QStringList& arguments, double* seconds = nullptr, double* cpu = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = secondsNow();
    ffmpeg.start("/usr/bin/time", QStringList{"-f", "%U %S", "-o", "/dev/stdout", "ffmpeg", "-hide_banner", "-nostdin",
                                              "-loglevel", "error", "-y"} + arguments);
    const bool ok = ffmpeg.waitForFinished(1800000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (seconds)
        *seconds = secondsNow() - start;
    if (cpu) {
        const QStringList parts = QString::fromUtf8(ffmpeg.readAllStandardOutput()).trimmed().split(' ');
        *cpu = parts.size() == 2 ? parts[0].toDouble() + parts[1].toDouble() : 0;
    }
    return ok;
}

// The number a frame-numbered picture shows: bit k is the k-th of 12 columns, light for 1.
int shownNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    int number = 0;
    for (int bit = 0; bit < frameNumberBits; ++bit) {
        const int level = qGray(image.pixel(int((bit + 0.5) * image.width() / frameNumberBits), image.height() / 2));
        if (level > 170)
            number |= 1 << bit;
        else if (level > 85)
            return -1;
    }
    return number;
}

struct Input {
    QString name;
    QSize size;
    int fps = 0;
    bool recorderEncoding = false;
    std::filesystem::path path;
    // Heavy: a moving test picture with grain at this many megabits a second, the frame number in a
    // band across its middle; 0: the light picture of bars alone.
    int heavyMegabits = 0;
};

bool makeInput(Input& input, const QDir& folder, int seconds)
{
    const QString path = folder.filePath(QString("%1-%2s.mp4").arg(input.name).arg(seconds).replace(' ', '_'));
    input.path = path.toStdString();
    if (QFileInfo(path).size() > 0)
        return true; // made by an earlier run into the same kept folder
    const bool heavy = input.heavyMegabits > 0;
    QString graph = heavy ? QString("testsrc2=s=%1x%2:r=%3:d=%4,format=yuv420p,noise=alls=10:allf=t,"
                                    "drawbox=x=0:y=2*ih/5:w=iw:h=ih/5:color=black:t=fill")
                          : QString("color=black:s=%1x%2:r=%3:d=%4,format=yuv420p");
    graph = graph.arg(input.size.width()).arg(input.size.height()).arg(input.fps).arg(seconds);
    const QString band = heavy ? "y=2*ih/5:h=ih/5" : "y=0:h=ih";
    for (int bit = 0; bit < frameNumberBits; ++bit)
        graph += QString(",drawbox=x=%1*iw/%2:%4:w=iw/%2+1:color=white:t=fill:enable='mod(floor(n/%3),2)'")
                     .arg(bit).arg(frameNumberBits).arg(1 << bit).arg(band);
    const QString g = QString::number(2 * input.fps);
    const QString rate = QString("%1M").arg(input.heavyMegabits);
    QStringList encoding = input.recorderEncoding
                               ? QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-bf", "0"}
                           : heavy ? QStringList{"-c:v", "libx264", "-preset", "veryfast", "-b:v", rate, "-maxrate", rate,
                                                 "-bufsize", rate, "-bf", "2"}
                                   : QStringList{"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-bf", "2"};
    return runFfmpeg(QStringList{"-f", "lavfi", "-i", graph} + encoding
                     + QStringList{"-g", g, "-keyint_min", g, "-sc_threshold", "0", "-pix_fmt", "yuv420p", path});
}

void runEventsFor(std::chrono::duration<double> span)
{
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
}

// Asleep in the event loop until something comes, as the editor waits: a loop that spins competes
// with the player's threads for a busy machine's cores, and is itself woken late for the callback
// it waits for. A timer has the condition looked at now and then too.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QTimer look;
    look.start(5ms);
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

pal::MediaTime at(double seconds)
{
    return *pal::MediaTime::fromSeconds(seconds);
}

std::shared_ptr<const pal::EditedComposition> wholeFile(const Input& input, double seconds)
{
    return std::make_shared<const pal::EditedComposition>(
        pal::EditedComposition::wholeFile(input.path, pal::MediaTime{}, at(seconds)));
}

std::shared_ptr<pal::CompositionPlayer> playerOn(const Input& input, double seconds)
{
    auto player = pal::makeSharedCompositionPlayer({pal::steadyMediaClock(), decoderThreads});
    player->replaceCurrentItem(wholeFile(input, seconds), 1);
    player->addFrameConsumer(previewSize, [] {});
    return player;
}

bool seekAndWait(pal::CompositionPlayer& player, double time, double tolerance = 0)
{
    bool done = false;
    player.seek(at(time), pal::MediaTime::fromSeconds(tolerance).value_or(pal::MediaTime{}),
                pal::MediaTime::fromSeconds(tolerance).value_or(pal::MediaTime{}), [&](bool finished) { done = finished; });
    return waitFor([&] { return done; }, 20s);
}

using pal::bench::FrameWatch;

double longestGap(const std::vector<FrameWatch::Seen>& seen, double from, double to)
{
    double last = from;
    double longest = 0;
    for (const auto& s : seen) {
        if (s.clock < from || s.clock > to)
            continue;
        longest = std::max(longest, s.clock - last);
        last = s.clock;
    }
    return std::max(longest, to - last);
}

// At 1x every source frame is due once, frame n about n / fps after the start. Which ones never
// showed, and whether the player skipped them or only the watching thread didn't see them (the
// player's serials jump where the watch missed a delivered frame). Frames due in the last 50 ms may
// show just after the end and are left out. A start that waited for late pictures moves every frame
// after it later by as much: the frames up to the last one shown are counted as well, so the wait
// shows as the start's lateness, not as frames missed at the end.
void reportMissedNumbers(const std::vector<FrameWatch::Seen>& seen, double start, double end, int fps)
{
    const int dueByTheClock = int(std::floor((end - start - 0.05) * fps));
    int lastShown = 0;
    for (const auto& s : seen)
        if (s.clock >= start && s.number <= dueByTheClock + fps)
            lastShown = std::max(lastShown, s.number);
    const int lastDue = std::min(dueByTheClock, lastShown);
    std::vector<bool> shown(std::size_t(std::max(lastDue, 0)) + 1, false);
    std::uint64_t unseenDeliveries = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].clock < start)
            continue;
        if (seen[i].number >= 0 && seen[i].number <= lastDue)
            shown[std::size_t(seen[i].number)] = true;
        if (i > 0 && seen[i].serial > seen[i - 1].serial + 1)
            unseenDeliveries += seen[i].serial - seen[i - 1].serial - 1;
    }
    std::vector<int> missed;
    for (int n = 1; n <= lastDue; ++n)
        if (!shown[std::size_t(n)])
            missed.push_back(n);
    std::printf("    frames 1-%d: %zu never seen (%d frames due by the clock since play); the watch saw no delivery %llu times",
                lastDue, missed.size(), dueByTheClock, (unsigned long long)unseenDeliveries);
    for (std::size_t i = 0; i < std::min<std::size_t>(missed.size(), 12); ++i)
        std::printf("%s%d", i == 0 ? "; missed " : ", ", missed[i]);
    std::printf("\n");
}

// How late the first pictures after play showed against the clock at which play was asked for:
// the start of play from a paused seek, where a decoder with nothing decoded ahead is slowest.
void reportStart(const std::vector<FrameWatch::Seen>& seen, double start, int fps)
{
    constexpr int firstPictures = 10;
    double latest = 0;
    int latestNumber = 0;
    double firstLate = 0;
    int shown = 0;
    for (int n = 1; n <= firstPictures; ++n) {
        const auto found = std::ranges::find_if(seen, [&](const FrameWatch::Seen& s) { return s.clock >= start && s.number == n; });
        if (found == seen.end())
            continue;
        ++shown;
        const double late = found->clock - (start + double(n) / fps);
        if (n == 1)
            firstLate = late;
        if (late > latest) {
            latest = late;
            latestNumber = n;
        }
    }
    std::printf("    the first %d pictures after play: %d shown; frame 1 %+.1f ms against when it was due, the latest "
                "frame %d %+.1f ms\n",
                firstPictures, shown, firstLate * 1000, latestNumber, latest * 1000);
}

void playback(const Input& input, int seconds, double oneTimesSeconds, bool onlyOneTimes)
{
    double ffmpegWall = 0;
    double ffmpegCpu = 0;
    runFfmpeg({"-i", QString::fromStdString(input.path.string()), "-f", "null", "-"}, &ffmpegWall, &ffmpegCpu);
    const double frames = double(seconds) * input.fps;
    std::printf("%s: ffmpeg decoding to null (the same file, in this run): %.1f frames/s, %.2f ms CPU a frame\n",
                qPrintable(input.name), frames / ffmpegWall, ffmpegCpu * 1000 / frames);
    for (const float rate : {1.0f, 2.0f, 4.0f, 8.0f}) {
        if (onlyOneTimes && rate != 1)
            break;
        auto player = playerOn(input, seconds);
        if (!seekAndWait(*player, 0)) {
            std::printf("  the first seek never finished\n");
            return;
        }
        FrameWatch watch(player, shownNumber);
        const double wall = rate == 1 ? std::min(oneTimesSeconds, seconds - 1.0) : std::min(3.0, (seconds - 1.0) / rate);
        const auto before = player->statistics();
        const double cpuBefore = cpuSeconds();
        const double start = secondsNow();
        player->setRate(rate);
        runEventsFor(std::chrono::duration<double>(wall));
        const double end = secondsNow();
        player->pause();
        const double elapsed = end - start;
        const double cpu = cpuSeconds() - cpuBefore;
        const auto after = player->statistics();
        const auto seen = watch.take();
        // Numbers that should have been on screen: one per source frame passed, or per 1/60 s when the
        // source runs faster than a display shows. Missed: due pictures that never showed.
        int shown = 0;
        int lastNumber = -1;
        for (const auto& s : seen)
            if (s.clock >= start && s.clock <= end && s.number >= 0 && s.number != lastNumber) {
                ++shown;
                lastNumber = s.number;
            }
        const double sourceFramesPassed = elapsed * rate * input.fps;
        const double due = std::min(sourceFramesPassed, elapsed * 60.0);
        // What could be shown: every picture decoded, up to what a display shows. Faster than a display
        // shows, the player decodes every frame but shows one in `stride`: the fewest frames that span
        // most of a display's picture (key frames only, above 4x, each one shows).
        const double decodedRate = double(after.framesDecoded - before.framesDecoded) / elapsed;
        const int stride = rate > 4 ? 1 : std::max(1, int(std::ceil(0.9 * rate * input.fps / 60.0 - 1e-9)));
        const double showable = std::min(decodedRate / stride, 60.0);
        std::printf("  rate %g for %.0f s: decoded %.1f frames/s, shown %.1f pictures/s (%.2f of the %.1f/s that one in %d "
                    "decoded makes, at most a display's 60/s; decoding ran at %.2f of the rate); %d of %.0f due shown, late "
                    "drops %lld, longest time without a new picture %.1f ms, CPU %.0f %% of one core\n",
                    rate, elapsed, decodedRate, shown / elapsed, showable > 0 ? shown / elapsed / showable : 0.0, showable, stride,
                    decodedRate / (rate * input.fps), shown, due, (long long)(after.framesDropped - before.framesDropped),
                    longestGap(seen, start + 0.1, end) * 1000, cpu / elapsed * 100);
        if (rate == 1) {
            reportMissedNumbers(seen, start, end, input.fps);
            reportStart(seen, start, input.fps);
        }
    }
}

void scrubbing(const Input& input, int seconds)
{
    for (const bool forwards : {true, false}) {
        auto player = playerOn(input, seconds);
        const double from = forwards ? 1.0 : seconds - 1.0;
        if (!seekAndWait(*player, from))
            return;
        FrameWatch watch(player, shownNumber);
        // A drag at 2 s a second for 3 s: a tolerant seek every 33 ms to where the pointer is.
        const double start = secondsNow();
        double end = start;
        for (auto next = Clock::now(); ; next += 33ms) {
            std::this_thread::sleep_until(next);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            end = secondsNow();
            const double elapsed = end - start;
            if (elapsed >= 3.0)
                break;
            player->seek(at(from + (forwards ? 2 : -2) * elapsed), pal::MediaTime{1, 30}, pal::MediaTime{1, 30});
        }
        const auto seen = watch.take();
        int shown = 0;
        for (const auto& s : seen)
            shown += s.clock >= start && s.clock <= end;
        std::printf("%s scrub %s at 2 s/s for 3 s: %d pictures shown, longest time without a new one %.1f ms\n",
                    qPrintable(input.name), forwards ? "forwards" : "backwards", shown, longestGap(seen, start, end) * 1000);
        runEventsFor(300ms);
    }
}

void exactSeeks(const Input& input, int seconds, int count)
{
    auto player = playerOn(input, seconds);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> instant(0.0, seconds - 0.1);
    std::vector<double> latencies;
    int wrong = 0;
    const double cpuBefore = cpuSeconds();
    for (int i = 0; i < count; ++i) {
        const double time = instant(random);
        bool finished = false;
        const auto start = Clock::now();
        player->seek(at(time), {}, {}, [&](bool done) { finished = done; });
        if (!waitFor([&] { return finished; }, 20s)) {
            std::printf("  seek %d never finished\n", i);
            continue;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const int expected = int(std::floor(at(time).seconds() * input.fps + 1e-6));
        wrong += shownNumber(player->currentFrame().image) != expected;
    }
    std::printf("%s exact seeks, 2 s between key frames: p50 %.1f ms, p95 %.1f ms, max %.1f ms; %zu seeks, %d showed the "
                "wrong picture; %.1f ms CPU a seek\n",
                qPrintable(input.name), percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
                latencies.size(), wrong, (cpuSeconds() - cpuBefore) * 1000 / std::max<std::size_t>(latencies.size(), 1));
}

void itemChange(const Input& input, int seconds, int run)
{
    auto player = playerOn(input, seconds);
    if (!seekAndWait(*player, 1.0))
        return;
    FrameWatch watch(player, shownNumber);
    player->setRate(1);
    runEventsFor(1s);
    // The edit moves everything 2 s along the file, the playhead's picture too.
    pal::EditedComposition moved(input.path);
    moved.appendMedia(at(2), at(seconds), at(seconds - 2).value);
    double changedAt = -1;
    double changedClock = 0;
    const double asked = secondsNow();
    player->replaceCurrentItemAtPlayhead(std::make_shared<const pal::EditedComposition>(moved), 2, [&](double time) {
        changedAt = time;
        changedClock = secondsNow();
    });
    // A loaded machine can take a second or more to decode the new item's first picture.
    waitFor([&] { return changedAt >= 0; }, 10s);
    runEventsFor(1500ms);
    const double end = secondsNow();
    player->pause();
    const auto seen = watch.take();
    int wrong = 0;
    int after = 0;
    double firstPicture = -1;
    for (const auto& s : seen)
        if (s.generation == 2 && s.number >= 0) {
            ++after;
            wrong += s.number != int(std::floor((s.timeline + 2) * input.fps + 1e-6));
            if (firstPicture < 0)
                firstPicture = s.clock;
        }
    // Two frames of the recording plus its own decoding (opening the file and decoding up to the
    // picture it took over with) is as long as the change may take: until its first picture is
    // published for the screen, and until the player says so (the editor moves the sound then).
    const double decodeMs = player->statistics().itemChangeDecodeSeconds * 1000;
    const double pictureMs = firstPicture < 0 ? -1.0 : (firstPicture - asked) * 1000;
    const double toldMs = changedAt < 0 ? -1.0 : (changedClock - asked) * 1000;
    const double tookMs = pictureMs < 0 || toldMs < 0 ? -1.0 : std::max(pictureMs, toldMs);
    const double boundMs = 2000.0 / input.fps + decodeMs;
    std::printf("%s timing edit under the playhead while playing, run %d: the new timeline took over %.0f ms after it "
                "was given (at %.2f s; its first picture published after %.0f ms, the player told after %.0f ms); its "
                "decoding took %.0f ms, so 2 frames plus one decode is %.0f ms: %s; longest time without a new picture "
                "%.1f ms; %d pictures after it, %d not where the new timeline has them\n",
                qPrintable(input.name), run, tookMs, changedAt, pictureMs, toldMs, decodeMs, boundMs,
                tookMs >= 0 && tookMs <= boundMs ? "within" : "NOT within", longestGap(seen, asked - 0.5, end) * 1000,
                after, wrong);
}

// The tick alone: a player that only keeps observers, a scheduler that runs posted work on demand.
class TickPlayer final : public pal::CompositionPlayer {
public:
    void replaceCurrentItem(Item item, std::uint64_t) override { m_item = std::move(item); }
    void replaceCurrentItemAtPlayhead(Item item, std::uint64_t, std::function<void(double)> replaced) override
    {
        m_item = std::move(item);
        if (replaced)
            replaced(0);
    }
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
    std::shared_ptr<pal::CompositionPlayer> makePlayer() override
    {
        auto player = std::make_shared<TickPlayer>();
        players.push_back(player.get());
        return player;
    }
    void loadDuration(const std::filesystem::path&, std::function<void(DurationResult)>) override {}
    void loadVideoExtent(const std::filesystem::path&, std::function<void(std::optional<pal::ReadableVideoExtent>)>) override {}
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
        costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::printf("view-model tick, 1,000 clip pieces, 8 audio tracks, 5,000 clicks and keys: p50 %.1f us, p95 %.1f us, "
                "max %.1f us (playhead reached %.2f s)\n",
                percentile(costs, 0.5), percentile(costs, 0.95), percentile(costs, 1.0), model.currentTime());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double oneTimesSeconds = 60;
    bool quick = false;
    bool onlyOneTimes = false;
    QString keptInputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            oneTimesSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only-1x") == 0)
            onlyOneTimes = true;
        else if (std::strcmp(argv[i], "--inputs") == 0 && i + 1 < argc)
            keptInputs = QString::fromLocal8Bit(argv[++i]);
    }
    const int seconds = quick ? 10 : int(std::ceil(oneTimesSeconds)) + 2;
    QTemporaryDir temporary;
    QDir folder(temporary.path());
    if (!keptInputs.isEmpty() && QDir().mkpath(keptInputs))
        folder = QDir(keptInputs);
    std::vector<Input> inputs{{"1080p60", {1920, 1080}, 60, false, {}},
                              {"2160p30", {3840, 2160}, 30, false, {}},
                              {"1080p60 as recorded", {1920, 1080}, 60, true, {}},
                              {"1080p60 heavy", {1920, 1080}, 60, false, {}, 16},
                              {"2160p30 heavy", {3840, 2160}, 30, false, {}, 40}};
    if (onlyOneTimes)
        inputs.erase(inputs.begin() + 2);
    for (Input& input : inputs) {
        std::printf("making %d s of frame-numbered %s H.264...\n", seconds, qPrintable(input.name));
        std::fflush(stdout);
        if (!makeInput(input, folder, seconds)) {
            std::fprintf(stderr, "ffmpeg couldn't make the input\n");
            return 1;
        }
        std::printf("  %.1f Mb/s\n", double(QFileInfo(QString::fromStdString(input.path.string())).size()) * 8 / seconds / 1e6);
    }
    std::printf("load: %s\n", loadAverage().c_str());
    if (onlyOneTimes) {
        for (const Input& input : inputs)
            playback(input, seconds, oneTimesSeconds, true);
        return 0;
    }
    tickCost();
    for (const Input& input : inputs)
        if (!input.recorderEncoding)
            playback(input, seconds, quick ? 8 : oneTimesSeconds, false);
    scrubbing(inputs[0], seconds);
    exactSeeks(inputs[0], seconds, quick ? 20 : 60);
    exactSeeks(inputs[2], seconds, quick ? 20 : 60);
    for (int run = 1; run <= 5; ++run)
        itemChange(inputs[0], seconds, run);
    std::printf("load: %s\n", loadAverage().c_str());
    return 0;
}
