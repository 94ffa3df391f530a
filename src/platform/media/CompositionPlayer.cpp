// The player on the thread that owns it: the requests it hands its two threads, its observers and
// consumers, and its end of playback.
#include "platform/media/CompositionPlayer.h"

#include "platform/media/detail/CompositionDecoding.h"
#include "platform/media/detail/CompositionPresenting.h"

#include <QObject>
#include <QThread>

#include <malloc.h>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pal::compositionplayer {
namespace {

class DecodingCompositionPlayer final : public QObject, public CompositionPlayer {
public:
    explicit DecodingCompositionPlayer(CompositionPlayerOptions options);
    ~DecodingCompositionPlayer() override;

    void replaceCurrentItem(Item item, std::uint64_t generation) override;
    void replaceCurrentItemAtPlayhead(Item item, std::uint64_t generation, std::function<void(double)> replaced) override;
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
    struct PendingChange {
        std::uint64_t serial = 0;
        Item item;
        std::uint64_t generation = 0;
        std::function<void(double)> replaced;
    };

    // Under the mutex: wakes both threads; `supersedes` also ends the decoding under way.
    void changedLocked(bool supersedes);
    void wakeThreads();
    void seekDone(std::uint64_t generation);
    void changeDone(std::uint64_t serial, double time);
    // A change at the playhead not yet made is made now, at `time`.
    void makePendingChangeNow(double time);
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
    std::uint64_t m_changeSerial = 0;
    std::optional<PendingChange> m_pendingChange;
    ObserverToken m_nextToken = 1;
    std::map<ObserverToken, PeriodicObserver> m_observers;
    std::map<ObserverToken, EndObserver> m_endObservers;
    std::map<ObserverToken, std::pair<QSize, std::function<void()>>> m_consumers;
    QTimer m_endTimer;
    // Later calls to this thread, made here and by the player's threads alike; dropped once the player
    // is gone.
    handover::CallReceiver* m_calls = nullptr;
    std::unique_ptr<Decoding> m_decoding;
    std::unique_ptr<Presenting> m_presenting;
    std::thread m_decodingThread;
    std::thread m_presentingThread;
};

DecodingCompositionPlayer::DecodingCompositionPlayer(CompositionPlayerOptions options)
    : m_clock(options.clock ? options.clock : steadyMediaClock())
{
    m_endTimer.setSingleShot(true);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_endTimer, &QTimer::timeout, this, [this] { checkEnd(); });
    m_calls = new handover::CallReceiver;
    m_calls->setParent(this);
    GuiCalls gui{m_calls, [this](std::uint64_t generation) { seekDone(generation); },
                 [this](std::uint64_t serial, double time) { changeDone(serial, time); }, [this] { frameReady(); }};
    m_decoding = std::make_unique<Decoding>(m_shared, m_clock, options.decoderThreadCount, gui);
    m_presenting = std::make_unique<Presenting>(m_shared, m_clock, gui);
    m_decodingThread = std::thread([decoding = m_decoding.get()] { decoding->run(); });
    m_presentingThread = std::thread([presenting = m_presenting.get()] { presenting->run(); });
}

DecodingCompositionPlayer::~DecodingCompositionPlayer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        changedLocked(true);
    }
    wakeThreads();
    m_decodingThread.join();
    m_presentingThread.join();
    // Also stops an item change still being made ready.
    m_decoding.reset();
}

void DecodingCompositionPlayer::changedLocked(bool supersedes)
{
    ++m_shared->changes;
    if (supersedes)
        ++m_shared->requests;
}

void DecodingCompositionPlayer::wakeThreads()
{
    m_shared->decodeWake.notify_all();
    m_shared->presentWake.notify_all();
}

void DecodingCompositionPlayer::replaceCurrentItem(Item item, std::uint64_t generation)
{
    supersedePendingSeek();
    m_pendingChange.reset();
    m_item = std::move(item);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->item = m_item;
        m_shared->itemGeneration = generation;
        m_shared->firstValidItemSerial = ++m_shared->itemSerial;
        m_shared->seek.reset();
        m_shared->change.reset();
        m_shared->prepared.reset();
        m_shared->anchorTimeline = 0;
        m_shared->anchorClock = m_clock->seconds();
        m_shared->cancelStartLocked();
        ++m_shared->epoch;
        changedLocked(true);
    }
    wakeThreads();
    scheduleEndCheck();
}

void DecodingCompositionPlayer::replaceCurrentItemAtPlayhead(Item item, std::uint64_t generation,
                                                             std::function<void(double)> replaced)
{
    const double time = currentTime();
    if (m_rate <= 0 || m_pendingSeek || !m_item || !item || time > item->durationSeconds()) {
        // Nothing runs that could go on: the new item shows the playhead's picture once it has it.
        const double at = item ? std::min(time, item->durationSeconds()) : 0.0;
        replaceCurrentItem(std::move(item), generation);
        seek(*MediaTime::fromSeconds(at, 1'000'000), MediaTime{}, MediaTime{},
             [replaced = std::move(replaced), at](bool finished) {
                 if (finished && replaced)
                     replaced(at);
             });
        return;
    }
    m_pendingChange = PendingChange{++m_changeSerial, item, generation, std::move(replaced)};
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->change = ItemChange{m_changeSerial, std::move(item), generation};
        m_shared->prepared.reset();
        changedLocked(true);
    }
    wakeThreads();
}

void DecodingCompositionPlayer::changeDone(std::uint64_t serial, double time)
{
    if (!m_pendingChange || m_pendingChange->serial != serial)
        return;
    PendingChange change = std::move(*m_pendingChange);
    m_pendingChange.reset();
    m_item = change.item;
    scheduleEndCheck();
    if (change.replaced)
        change.replaced(time);
}

void DecodingCompositionPlayer::makePendingChangeNow(double time)
{
    if (!m_pendingChange)
        return;
    PendingChange change = std::move(*m_pendingChange);
    m_pendingChange.reset();
    replaceCurrentItem(change.item, change.generation);
    const double at = std::min(time, durationOf(m_item));
    if (change.replaced)
        postTo(m_calls, [replaced = change.replaced, at] { replaced(at); });
}

CompositionPlayer::Item DecodingCompositionPlayer::currentItem() const
{
    return m_item;
}

double DecodingCompositionPlayer::currentTime() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->playhead(m_clock->seconds());
}

void DecodingCompositionPlayer::supersedePendingSeek()
{
    if (!m_pendingSeek)
        return;
    SeekCompletion completion = std::move(m_pendingSeek->second);
    m_pendingSeek.reset();
    if (completion)
        postTo(m_calls, [completion] { completion(false); });
}

void DecodingCompositionPlayer::seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                                     SeekCompletion completion)
{
    const auto seconds = [](MediaTime t) { return std::isfinite(t.seconds()) ? std::max(t.seconds(), 0.0) : 0.0; };
    makePendingChangeNow(seconds(time));
    supersedePendingSeek();
    const std::uint64_t generation = ++m_seekGeneration;
    const double duration = durationOf(m_item);
    const double target = std::isfinite(time.seconds()) ? std::clamp(time.seconds(), 0.0, duration) : 0.0;
    m_pendingSeek.emplace(generation, std::move(completion));
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->seek = SeekRequest{generation, target, seconds(toleranceBefore), seconds(toleranceAfter)};
        m_shared->anchorTimeline = target;
        m_shared->cancelStartLocked(); // playback starts again from the seek's picture
        ++m_shared->epoch;
        changedLocked(true);
    }
    wakeThreads();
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
    std::optional<PendingChange> change;
    if (clean <= 0 && m_pendingChange) {
        // Paused, the new item shows the playhead's picture once it has it, instead.
        change = std::move(m_pendingChange);
        m_pendingChange.reset();
        std::lock_guard lock(m_shared->mutex);
        m_shared->change.reset();
        m_shared->prepared.reset();
    }
    m_rate = clean;
    {
        std::lock_guard lock(m_shared->mutex);
        const double now = m_clock->seconds();
        const bool fromPause = m_shared->rate <= 0;
        if (!m_shared->seek) {
            m_shared->anchorTimeline = m_shared->playhead(now);
            m_shared->anchorClock = now;
        }
        m_shared->rate = m_rate;
        if (m_rate <= 0)
            m_shared->cancelStartLocked();
        else if (fromPause && !m_shared->seek)
            m_shared->beginStartLocked();
        changedLocked(false);
    }
    wakeThreads();
    restartObserverTimers();
    scheduleEndCheck();
    postTo(m_calls, [this] { notifyObserversOnce(); });
    if (change)
        replaceCurrentItemAtPlayhead(std::move(change->item), change->generation, std::move(change->replaced));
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
    const EditedComposition* ended = m_item.get();
    m_rate = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->rate = 0;
        m_shared->anchorTimeline = duration;
        m_shared->anchorClock = m_clock->seconds();
        m_shared->cancelStartLocked();
        changedLocked(false);
    }
    wakeThreads();
    // A machine too busy to decode every picture in time may have stopped short of the last one: the
    // end's picture is shown in any case (a seek the end observers make supersedes this one).
    seek(*MediaTime::fromSeconds(duration, 1'000'000), MediaTime{}, MediaTime{}, {});
    restartObserverTimers();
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
        changedLocked(false);
    }
    wakeThreads();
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
                            m_shared->framesDropped.load(), m_shared->seeksCompleted.load(),
                            m_shared->itemChangeDecodeSeconds.load()};
}

// Pictures are large and short-lived: each one freed goes back to the system. The allocator would
// otherwise raise its threshold for blocks of their own to the largest one freed and from then on
// keep such blocks in its heaps, so that every project opened after another added a session's worth
// of pictures to what the process holds.
void returnFreedPicturesToTheSystem()
{
    static const bool set = mallopt(M_MMAP_THRESHOLD, largeBlockBytes) == 1;
    (void)set;
}

} // namespace
} // namespace pal::compositionplayer

namespace pal {

std::unique_ptr<CompositionPlayer> makeCompositionPlayer(CompositionPlayerOptions options)
{
    compositionplayer::returnFreedPicturesToTheSystem();
    return std::make_unique<compositionplayer::DecodingCompositionPlayer>(std::move(options));
}

std::shared_ptr<CompositionPlayer> makeSharedCompositionPlayer(CompositionPlayerOptions options)
{
    compositionplayer::returnFreedPicturesToTheSystem();
    auto* player = new compositionplayer::DecodingCompositionPlayer(std::move(options));
    QThread* home = player->thread();
    return std::shared_ptr<CompositionPlayer>(player, [home](CompositionPlayer* released) {
        auto* object = static_cast<compositionplayer::DecodingCompositionPlayer*>(released);
        if (QThread::currentThread() == home)
            delete object;
        else
            object->deleteLater();
    });
}

} // namespace pal
