#include "platform/media/CompositionPlayer.h"

#include "platform/media/detail/PictureScaler.h"
#include "platform/media/detail/SourceFrames.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace pal {
namespace {

using media_detail::SourceFrames;

// No display shows more pictures than this; decoding runs faster at high rates, presenting does not.
constexpr double maxPresentationsPerSecond = 60;
// Above this rate only key frames are decoded: no machine decodes a 60 fps recording eight times
// over, and a picture every key frame still shows where playback is.
constexpr double keyFramesOnlyAboveRate = 4;
// Longest sleep of the decoding thread while playing, so a clock that stalls or jumps is noticed.
constexpr double maxPlaybackWaitSeconds = 0.1;

struct SeekRequest {
    std::uint64_t generation = 0;
    double time = 0;
    double before = 0;
    double after = 0;
};

// What the GUI thread asks of the decoding thread, and what it delivers, behind one mutex.
struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // Bumped by every request, so that decoding in progress notices it.
    std::atomic<std::uint64_t> changes{0};

    CompositionPlayer::Item item;
    std::uint64_t itemSerial = 0;
    std::optional<SeekRequest> seek;
    double rate = 0;
    double anchorTimeline = 0;
    double anchorClock = 0;
    QSize outputBox;

    PlayerFrame frame;
    std::optional<MediaError> error;

    std::atomic<std::int64_t> framesDecoded{0};
    std::atomic<std::int64_t> framesPresented{0};
    std::atomic<std::int64_t> seeksCompleted{0};
};

double durationOf(const CompositionPlayer::Item& item)
{
    return item ? item->durationSeconds() : 0.0;
}

// The playhead from the shared state; the caller holds the mutex.
double playheadLocked(const Shared& shared, double clockNow)
{
    if (shared.seek)
        return shared.seek->time;
    if (shared.rate <= 0)
        return shared.anchorTimeline;
    const double time = shared.anchorTimeline + (clockNow - shared.anchorClock) * shared.rate;
    return std::clamp(time, 0.0, std::max(durationOf(shared.item), shared.anchorTimeline));
}

// The largest size within the box with the picture's shape, never larger than the picture.
QSize fittedSize(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty() || (picture.width() <= box.width() && picture.height() <= box.height()))
        return picture;
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

// The decoding thread: opens the item's file, answers seeks and follows the clock while playing.
class Decoding {
public:
    Decoding(std::shared_ptr<Shared> shared, std::shared_ptr<MediaClock> clock, int threads, QObject* owner,
             std::function<void(std::uint64_t)> seekDone, std::function<void()> frameReady,
             std::function<void()> errorChanged)
        : m_shared(std::move(shared)), m_clock(std::move(clock)), m_threads(threads), m_owner(owner),
          m_seekDone(std::move(seekDone)), m_frameReady(std::move(frameReady)), m_errorChanged(std::move(errorChanged))
    {
    }

    void run();

private:
    struct Snapshot {
        std::uint64_t changes = 0;
        CompositionPlayer::Item item;
        std::uint64_t itemSerial = 0;
        std::optional<SeekRequest> seek;
        double rate = 0;
        double anchorTimeline = 0;
        double anchorClock = 0;
        QSize outputBox;
    };

    Snapshot snapshotLocked() const;
    void useItem(const Snapshot& now);
    void answerSeek(const Snapshot& now);
    // Seconds to wait before the next picture is due.
    double playStep(const Snapshot& now);
    void present(const Snapshot& now, bool hasPicture);
    void post(std::function<void()> call);
    void recordError(std::optional<MediaError> error);
    bool changedSince(std::uint64_t changes) const { return m_shared->changes.load() != changes; }

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<MediaClock> m_clock;
    int m_threads;
    QObject* m_owner;
    std::function<void(std::uint64_t)> m_seekDone;
    std::function<void()> m_frameReady;
    std::function<void()> m_errorChanged;

    std::optional<SourceFrames> m_frames;
    std::uint64_t m_itemSerial = ~std::uint64_t(0);
    media_detail::PictureScaler m_scaler;

    // What was last handed over, so an unchanged picture isn't converted again.
    struct Presented {
        std::uint64_t itemSerial = ~std::uint64_t(0);
        bool hasPicture = false;
        double sourceTime = 0;
        QSize box;
    };
    Presented m_presented;
    double m_lastPresentClock = -1e300;
    std::uint64_t m_serial = 0;
};

Decoding::Snapshot Decoding::snapshotLocked() const
{
    const Shared& s = *m_shared;
    return Snapshot{s.changes.load(), s.item, s.itemSerial, s.seek, s.rate, s.anchorTimeline, s.anchorClock, s.outputBox};
}

void Decoding::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_owner, std::move(call), Qt::QueuedConnection);
}

void Decoding::recordError(std::optional<MediaError> error)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->error == error)
            return;
        m_shared->error = error;
    }
    post(m_errorChanged);
}

void Decoding::run()
{
    std::unique_lock lock(m_shared->mutex);
    double waitSeconds = -1; // below 0: until something changes
    std::uint64_t seen = ~std::uint64_t(0);
    for (;;) {
        if (waitSeconds < 0)
            m_shared->wake.wait(lock, [&] { return m_shared->stop || m_shared->changes.load() != seen; });
        else if (waitSeconds > 0)
            m_shared->wake.wait_for(lock, std::chrono::duration<double>(waitSeconds),
                                    [&] { return m_shared->stop || m_shared->changes.load() != seen; });
        if (m_shared->stop)
            return;
        const Snapshot now = snapshotLocked();
        seen = now.changes;
        lock.unlock();

        if (now.itemSerial != m_itemSerial)
            useItem(now);
        if (now.seek) {
            answerSeek(now);
            waitSeconds = 0;
        } else if (now.rate > 0 && now.item && m_frames) {
            waitSeconds = playStep(now);
        } else {
            if (now.item && m_frames && !(m_presented.box == now.outputBox) && m_presented.itemSerial == now.itemSerial)
                present(now, m_presented.hasPicture && m_frames->shown());
            waitSeconds = -1;
        }
        lock.lock();
    }
}

void Decoding::useItem(const Snapshot& now)
{
    m_itemSerial = now.itemSerial;
    m_presented = {};
    if (!now.item) {
        m_frames.reset();
        recordError(std::nullopt);
        present(now, false);
        return;
    }
    // A new item over the same file keeps the decoder and what it has decoded.
    if (m_frames && m_frames->path() == now.item->source()) {
        recordError(std::nullopt);
        return;
    }
    m_frames.reset();
    auto opened = SourceFrames::open(now.item->source(), m_threads);
    if (!opened) {
        recordError(opened.error());
        present(now, false);
        return;
    }
    m_frames.emplace(std::move(*opened));
    recordError(std::nullopt);
}

void Decoding::answerSeek(const Snapshot& now)
{
    const SeekRequest seek = *now.seek;
    const auto position = now.item ? now.item->sourcePosition(seek.time) : std::nullopt;
    bool hasPicture = false;
    if (position && m_frames) {
        const auto giveUp = [&] { return changedSince(now.changes); };
        m_frames->setKeyFramesOnly(false);
        const std::int64_t before = m_frames->framesDecoded();
        const auto moved = position->held || (seek.before <= 0 && seek.after <= 0)
                               ? m_frames->moveTo(position->sourceSeconds, giveUp)
                               : m_frames->moveNear(position->sourceSeconds, seek.before, seek.after, giveUp);
        m_shared->framesDecoded += m_frames->framesDecoded() - before;
        if (moved && *moved == SourceFrames::Outcome::abandoned)
            return;
        if (!moved)
            recordError(moved.error());
        hasPicture = moved.has_value() && m_frames->shown();
    }
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->seek || m_shared->seek->generation != seek.generation)
            return; // a newer request came while the picture was made
    }
    present(now, hasPicture);
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->seek || m_shared->seek->generation != seek.generation)
            return;
        // Playback goes on from the sought time from now on, not from when the seek was asked for.
        m_shared->seek.reset();
        m_shared->anchorTimeline = seek.time;
        m_shared->anchorClock = m_clock->seconds();
        ++m_shared->changes;
    }
    ++m_shared->seeksCompleted;
    const auto done = m_seekDone;
    post([done, generation = seek.generation] { done(generation); });
}

double Decoding::playStep(const Snapshot& now)
{
    const double clockNow = m_clock->seconds();
    const double duration = now.item->durationSeconds();
    const double time = std::clamp(now.anchorTimeline + (clockNow - now.anchorClock) * now.rate, 0.0, duration);
    const auto toWall = [&](double timeline) { return (timeline - time) / now.rate; };

    const auto segmentIndex = now.item->segmentIndexAt(time);
    if (!segmentIndex) {
        present(now, false);
        return -1;
    }
    const CompositionSegment& segment = now.item->segments()[*segmentIndex];
    const double segmentEnd = double(segment.timelineEnd) / EditedComposition::ticksPerSecond;
    const auto position = now.item->sourcePosition(time);
    if (!position) {
        present(now, false);
        return std::clamp(toWall(segmentEnd), 0.0, maxPlaybackWaitSeconds);
    }

    m_frames->setKeyFramesOnly(now.rate > keyFramesOnlyAboveRate && !position->held);
    const std::int64_t before = m_frames->framesDecoded();
    const auto moved = m_frames->moveTo(position->sourceSeconds, [&] { return changedSince(now.changes); });
    m_shared->framesDecoded += m_frames->framesDecoded() - before;
    if (!moved) {
        recordError(moved.error());
        return maxPlaybackWaitSeconds;
    }
    if (*moved == SourceFrames::Outcome::abandoned)
        return 0;

    const bool changed = !m_presented.hasPicture || m_presented.itemSerial != now.itemSerial
                         || m_presented.sourceTime != m_frames->shownTime() || !(m_presented.box == now.outputBox);
    const double sinceLast = clockNow - m_lastPresentClock;
    const double minimumGap = 1.0 / maxPresentationsPerSecond;
    if (changed) {
        if (sinceLast < minimumGap * 0.9)
            return minimumGap - sinceLast;
        present(now, m_frames->shown() != nullptr);
    }

    // Next due: the next frame's start on the timeline, or the end of this segment.
    double next = segmentEnd;
    if (!position->held) {
        if (const auto ahead = m_frames->aheadTime(); ahead && *ahead <= segment.sourceEnd.seconds())
            next = std::min(next, now.item->timelineSeconds(*segmentIndex, *ahead));
    }
    const double wait = std::max(toWall(next), minimumGap - (m_clock->seconds() - m_lastPresentClock));
    return std::clamp(wait, 0.0005, maxPlaybackWaitSeconds);
}

void Decoding::present(const Snapshot& now, bool hasPicture)
{
    QImage image;
    std::optional<MediaTime> sourceTime;
    if (hasPicture && m_frames && m_frames->shown()) {
        const QSize upright = fittedSize(m_frames->uprightSize(), now.outputBox);
        const int turns = m_frames->quarterTurns();
        const QSize stored = turns % 2 == 1 ? upright.transposed() : upright;
        auto converted = m_scaler.convert(m_frames->shown(), stored);
        if (!converted) {
            recordError(converted.error());
            hasPicture = false;
        } else {
            // Quarter turns are exact; QTransform turns clockwise on screen for positive angles.
            image = turns == 0 ? std::move(*converted) : converted->transformed(QTransform().rotate(90.0 * turns));
            sourceTime = MediaTime::fromSeconds(m_frames->shownTime(), 1'000'000);
        }
    }
    if (!hasPicture && !m_presented.hasPicture && m_presented.itemSerial == now.itemSerial)
        return; // still nothing to show
    m_presented = Presented{now.itemSerial, hasPicture, hasPicture ? m_frames->shownTime() : 0.0, now.outputBox};
    m_lastPresentClock = m_clock->seconds();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->frame = PlayerFrame{std::move(image), sourceTime, ++m_serial};
    }
    if (hasPicture)
        ++m_shared->framesPresented;
    post(m_frameReady);
}

class DecodingCompositionPlayer final : public QObject, public CompositionPlayer {
public:
    explicit DecodingCompositionPlayer(CompositionPlayerOptions options);
    ~DecodingCompositionPlayer() override;

    void replaceCurrentItem(Item item) override;
    Item currentItem() const override;
    double currentTime() const override;
    void seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter, SeekCompletion completion) override;
    void setRate(float rate) override;
    float rate() const override;
    ObserverToken addPeriodicTimeObserver(MediaTime interval, std::function<void(double)> callback) override;
    void removeTimeObserver(ObserverToken token) override;
    ObserverToken addEndObserver(const Item& item, std::function<void()> callback) override;
    void removeEndObserver(ObserverToken token) override;
    ObserverToken addFrameConsumer(QSize maxSize, std::function<void()> frameChanged) override;
    void removeFrameConsumer(ObserverToken token) override;
    PlayerFrame currentFrame() const override;
    std::optional<MediaError> itemError() const override;
    PlayerStatistics statistics() const override;

private:
    struct PeriodicObserver {
        double intervalSeconds = 0;
        std::function<void(double)> callback;
        std::unique_ptr<QTimer> timer;
        std::chrono::steady_clock::time_point origin;
        std::int64_t fired = 0;
    };
    struct EndObserver {
        const EditedComposition* item = nullptr;
        std::function<void()> callback;
    };

    void changeLocked() { ++m_shared->changes; }
    void seekDone(std::uint64_t generation);
    void supersedePendingSeek();
    void notifyObserversOnce();
    void restartObserverTimers();
    void armObserver(ObserverToken token);
    void scheduleEndCheck();
    void checkEnd();
    void frameReady();
    void updateOutputBox();

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::shared_ptr<MediaClock> m_clock;
    Item m_item;
    float m_rate = 0;
    std::uint64_t m_seekGeneration = 0;
    std::optional<std::pair<std::uint64_t, SeekCompletion>> m_pendingSeek;
    ObserverToken m_nextToken = 1;
    std::map<ObserverToken, PeriodicObserver> m_observers;
    std::map<ObserverToken, EndObserver> m_endObservers;
    std::map<ObserverToken, std::pair<QSize, std::function<void()>>> m_consumers;
    QTimer m_endTimer;
    std::unique_ptr<Decoding> m_decoding;
    std::thread m_thread;
};

DecodingCompositionPlayer::DecodingCompositionPlayer(CompositionPlayerOptions options)
    : m_clock(options.clock ? options.clock : steadyMediaClock())
{
    m_endTimer.setSingleShot(true);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_endTimer, &QTimer::timeout, this, [this] { checkEnd(); });
    m_decoding = std::make_unique<Decoding>(
        m_shared, m_clock, options.decoderThreadCount, this, [this](std::uint64_t generation) { seekDone(generation); },
        [this] { frameReady(); }, [] {});
    m_thread = std::thread([decoding = m_decoding.get()] { decoding->run(); });
}

DecodingCompositionPlayer::~DecodingCompositionPlayer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        changeLocked();
    }
    m_shared->wake.notify_all();
    m_thread.join();
}

void DecodingCompositionPlayer::replaceCurrentItem(Item item)
{
    supersedePendingSeek();
    m_item = std::move(item);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->item = m_item;
        ++m_shared->itemSerial;
        m_shared->seek.reset();
        m_shared->anchorTimeline = 0;
        m_shared->anchorClock = m_clock->seconds();
        changeLocked();
    }
    m_shared->wake.notify_all();
    scheduleEndCheck();
}

CompositionPlayer::Item DecodingCompositionPlayer::currentItem() const
{
    return m_item;
}

double DecodingCompositionPlayer::currentTime() const
{
    std::lock_guard lock(m_shared->mutex);
    return playheadLocked(*m_shared, m_clock->seconds());
}

void DecodingCompositionPlayer::supersedePendingSeek()
{
    if (!m_pendingSeek)
        return;
    SeekCompletion completion = std::move(m_pendingSeek->second);
    m_pendingSeek.reset();
    if (completion)
        QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
}

void DecodingCompositionPlayer::seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                                     SeekCompletion completion)
{
    supersedePendingSeek();
    const std::uint64_t generation = ++m_seekGeneration;
    const double duration = durationOf(m_item);
    const double target = std::isfinite(time.seconds()) ? std::clamp(time.seconds(), 0.0, duration) : 0.0;
    const auto seconds = [](MediaTime t) { return std::isfinite(t.seconds()) ? std::max(t.seconds(), 0.0) : 0.0; };
    m_pendingSeek.emplace(generation, std::move(completion));
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->seek = SeekRequest{generation, target, seconds(toleranceBefore), seconds(toleranceAfter)};
        m_shared->anchorTimeline = target;
        changeLocked();
    }
    m_shared->wake.notify_all();
    m_endTimer.stop();
}

void DecodingCompositionPlayer::seekDone(std::uint64_t generation)
{
    if (!m_pendingSeek || m_pendingSeek->first != generation)
        return;
    SeekCompletion completion = std::move(m_pendingSeek->second);
    m_pendingSeek.reset();
    scheduleEndCheck();
    restartObserverTimers();
    if (completion)
        completion(true);
    notifyObserversOnce();
}

void DecodingCompositionPlayer::setRate(float rate)
{
    const float clean = std::isfinite(rate) ? std::max(rate, 0.0f) : 0.0f;
    if (clean == m_rate)
        return;
    m_rate = clean;
    {
        std::lock_guard lock(m_shared->mutex);
        const double now = m_clock->seconds();
        if (!m_shared->seek) {
            m_shared->anchorTimeline = playheadLocked(*m_shared, now);
            m_shared->anchorClock = now;
        }
        m_shared->rate = m_rate;
        changeLocked();
    }
    m_shared->wake.notify_all();
    restartObserverTimers();
    scheduleEndCheck();
    QMetaObject::invokeMethod(this, [this] { notifyObserversOnce(); }, Qt::QueuedConnection);
}

float DecodingCompositionPlayer::rate() const
{
    return m_rate;
}

CompositionPlayer::ObserverToken DecodingCompositionPlayer::addPeriodicTimeObserver(MediaTime interval,
                                                                                   std::function<void(double)> callback)
{
    const ObserverToken token = m_nextToken++;
    const double seconds = interval.seconds();
    PeriodicObserver observer{std::isfinite(seconds) && seconds > 0 ? seconds : 1.0 / 30, std::move(callback),
                              std::make_unique<QTimer>(), {}, 0};
    observer.timer->setSingleShot(true);
    observer.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(observer.timer.get(), &QTimer::timeout, this, [this, token] {
        const auto found = m_observers.find(token);
        if (found == m_observers.end())
            return;
        ++found->second.fired;
        armObserver(token);
        found->second.callback(currentTime());
    });
    m_observers.emplace(token, std::move(observer));
    if (m_rate > 0 && !m_pendingSeek) {
        m_observers[token].origin = std::chrono::steady_clock::now();
        armObserver(token);
    }
    return token;
}

void DecodingCompositionPlayer::armObserver(ObserverToken token)
{
    const auto found = m_observers.find(token);
    if (found == m_observers.end())
        return;
    PeriodicObserver& observer = found->second;
    // Due times count from the start, so timer slack never adds up over a long play.
    const auto due = observer.origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(observer.intervalSeconds * double(observer.fired + 1)));
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    observer.timer->start(int(std::max<std::int64_t>(wait.count(), 0)));
}

void DecodingCompositionPlayer::restartObserverTimers()
{
    const bool running = m_rate > 0 && !m_pendingSeek;
    for (auto& [token, observer] : m_observers) {
        observer.timer->stop();
        if (!running)
            continue;
        observer.origin = std::chrono::steady_clock::now();
        observer.fired = 0;
        armObserver(token);
    }
}

void DecodingCompositionPlayer::removeTimeObserver(ObserverToken token)
{
    m_observers.erase(token);
}

void DecodingCompositionPlayer::notifyObserversOnce()
{
    std::vector<ObserverToken> tokens;
    for (const auto& entry : m_observers)
        tokens.push_back(entry.first);
    for (const ObserverToken token : tokens) {
        const auto found = m_observers.find(token);
        if (found != m_observers.end())
            found->second.callback(currentTime());
    }
}

CompositionPlayer::ObserverToken DecodingCompositionPlayer::addEndObserver(const Item& item, std::function<void()> callback)
{
    const ObserverToken token = m_nextToken++;
    m_endObservers.emplace(token, EndObserver{item.get(), std::move(callback)});
    return token;
}

void DecodingCompositionPlayer::removeEndObserver(ObserverToken token)
{
    m_endObservers.erase(token);
}

void DecodingCompositionPlayer::scheduleEndCheck()
{
    m_endTimer.stop();
    if (m_rate <= 0 || !m_item || m_pendingSeek)
        return;
    const double remaining = (m_item->durationSeconds() - currentTime()) / m_rate;
    m_endTimer.start(int(std::clamp(std::ceil(remaining * 1000.0), 0.0, 3.6e6)));
}

void DecodingCompositionPlayer::checkEnd()
{
    if (m_rate <= 0 || !m_item || m_pendingSeek)
        return;
    const double duration = m_item->durationSeconds();
    if (currentTime() < duration) {
        scheduleEndCheck();
        return;
    }
    // Playback stops at the end, which stays the playhead until the next seek.
    m_rate = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->rate = 0;
        m_shared->anchorTimeline = duration;
        m_shared->anchorClock = m_clock->seconds();
        changeLocked();
    }
    m_shared->wake.notify_all();
    restartObserverTimers();
    const EditedComposition* ended = m_item.get();
    std::vector<std::function<void()>> callbacks;
    for (const auto& [token, observer] : m_endObservers)
        if (observer.item == ended)
            callbacks.push_back(observer.callback);
    for (const auto& callback : callbacks)
        callback();
    notifyObserversOnce();
}

CompositionPlayer::ObserverToken DecodingCompositionPlayer::addFrameConsumer(QSize maxSize, std::function<void()> frameChanged)
{
    const ObserverToken token = m_nextToken++;
    m_consumers.emplace(token, std::make_pair(maxSize, std::move(frameChanged)));
    updateOutputBox();
    return token;
}

void DecodingCompositionPlayer::removeFrameConsumer(ObserverToken token)
{
    m_consumers.erase(token);
    updateOutputBox();
}

void DecodingCompositionPlayer::updateOutputBox()
{
    QSize box;
    for (const auto& [token, consumer] : m_consumers)
        box = box.expandedTo(consumer.first);
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->outputBox == box)
            return;
        m_shared->outputBox = box;
        changeLocked();
    }
    m_shared->wake.notify_all();
}

void DecodingCompositionPlayer::frameReady()
{
    std::vector<std::function<void()>> callbacks;
    for (const auto& [token, consumer] : m_consumers)
        callbacks.push_back(consumer.second);
    for (const auto& callback : callbacks)
        if (callback)
            callback();
}

PlayerFrame DecodingCompositionPlayer::currentFrame() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->frame;
}

std::optional<MediaError> DecodingCompositionPlayer::itemError() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->error;
}

PlayerStatistics DecodingCompositionPlayer::statistics() const
{
    return PlayerStatistics{m_shared->framesDecoded.load(), m_shared->framesPresented.load(),
                            m_shared->seeksCompleted.load()};
}

} // namespace

std::unique_ptr<CompositionPlayer> makeCompositionPlayer(CompositionPlayerOptions options)
{
    return std::make_unique<DecodingCompositionPlayer>(std::move(options));
}

} // namespace pal
