#include "platform/media/CompositionPlayer.h"

#include "platform/media/detail/PictureScaler.h"
#include "platform/media/detail/SourceFrames.h"
#include "platform/system/ThreadHandOver.h"

#include <QObject>
#include <QThread>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <tuple>
#include <vector>

namespace pal {
namespace {

using media_detail::FramePtr;
using media_detail::SourceFrames;

// No display shows more pictures than this; decoding runs faster at high rates, presenting does not.
constexpr double maxPresentationsPerSecond = 60;
// Above this rate only key frames are decoded: no machine decodes a 60 fps recording eight times
// over, and a picture every key frame still shows where playback is.
constexpr double keyFramesOnlyAboveRate = 4;
// Longest sleep of a thread of the player while playing, so a clock that stalls or jumps is noticed.
constexpr double maxPlaybackWaitSeconds = 0.1;
// How far before the end of the timeline its last picture is looked up: far below any frame spacing,
// far above the slack with which frame times count as the same instant; the export's last frame is
// taken as far before the end.
constexpr double endPictureOffset = 1e-4;
// Decoding runs this far (in wall-clock time) ahead of the playhead, in at most so many pictures
// and pixels: a hiccup of the machine then costs no picture, and memory stays small.
constexpr double decodeAheadSeconds = 0.15;
constexpr std::int64_t maxQueuedPictures = 8;
constexpr std::int64_t minQueuedPictures = 3;
constexpr std::int64_t queuedPixelBudget = std::int64_t(8) * 1920 * 1080;
// While paused, the frames after the playhead's picture are decoded once no request came for this
// long (so seeks in a row and drags don't wait for them), as many as playback holds at once: the
// queue's and two more (the picture being converted and the one on screen). Playback or a step
// forwards then starts with them in hand, and the decoder's memory has grown to what playback needs.
constexpr double pausedDecodeDelaySeconds = 0.15;
constexpr std::size_t pausedSpareFrames = 2;
// For this long (in wall-clock time) after a start, the playhead waits at the last picture decoded
// when the decoder falls behind, instead of leaving the pictures still to come behind: a decoder that
// has just started or sought grows its memory frame by frame, and fresh memory can cost a busy
// machine more than decoding does.
constexpr double startWindowSeconds = 1.0;
// A picture is converted this long before it is due; converting the largest pictures takes less.
constexpr double conversionLeadSeconds = 0.03;
// Playback that falls behind the playhead shows its pictures late rather than none. Once it is this
// far behind, it goes on from the playhead where a key frame lies in between (a seek there costs less
// than decoding on); this far behind, decoding can't keep up at all and only key frames are decoded
// until playback starts again.
constexpr double catchUpBehindSeconds = 0.05;
constexpr double keyFramesOnlyBehindSeconds = 1.0;
// While seeks decode, a picture of where they got to is shown at least this often.
constexpr double seekProgressSeconds = 0.05;
// An item that takes over at the playhead is made ready this far ahead of it (in wall-clock time:
// two pictures of a display), aimed again from where the playhead got to while it was decoded, up to
// so many times: decoding forwards runs far faster than playback, so each round is shorter.
constexpr double itemChangeLeadSeconds = 2 / maxPresentationsPerSecond;
constexpr int itemChangeRounds = 8;
// Blocks this large (a picture's) are mapped on their own and given back when freed.
constexpr int largeBlockBytes = 256 << 10;
// Two instants of a file closer than this are one.
constexpr double sameInstantSeconds = 1e-6;
// The player's threads ask for a little more of the processor than ordinary work, where the system
// allows it, so a busy machine costs pictures last: presenting is short work that must be on time;
// decoding (and the decoder's own threads, which take its priority) comes next.
constexpr int presentingNiceness = -10;
constexpr int decodingNiceness = -5;

void raisePriority(int niceness)
{
    // Refused without the right to; the thread then runs as it was.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), niceness);
}

// The timeline time whose picture shows at `time`: the end of the timeline shows the last picture
// inside it, not the source picture that starts at the end (which belongs to what was cut away).
double pictureTime(const EditedComposition& item, double time)
{
    const double duration = item.durationSeconds();
    return time >= duration && duration > 0 ? std::max(0.0, duration - endPictureOffset) : time;
}

double durationOf(const CompositionPlayer::Item& item)
{
    return item ? item->durationSeconds() : 0.0;
}

// The largest size within the box with the picture's shape, never larger than the picture.
QSize fittedSize(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty() || (picture.width() <= box.width() && picture.height() <= box.height()))
        return picture;
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

FramePtr referenceTo(const FramePtr& frame)
{
    return frame ? media_detail::referenceFrame(frame.get()) : FramePtr();
}

struct SeekRequest {
    std::uint64_t generation = 0;
    double time = 0;
    double before = 0;
    double after = 0;
};

// An item that is to take over at the playhead.
struct ItemChange {
    std::uint64_t serial = 0;
    CompositionPlayer::Item item;
    std::uint64_t generation = 0;
};

// A file opened and placed ahead of the playhead for an item that is to take over there.
struct PreparedChange {
    std::uint64_t serial = 0;
    std::optional<SourceFrames> frames;
    std::optional<MediaError> error;
    double timelineSeconds = 0;
};

// A decoded picture on its way to the screen.
struct QueuedPicture {
    FramePtr frame; // null: nothing shows (empty time, no file)
    double sourceSeconds = 0;
    double timelineSeconds = 0; // from when it shows
    std::uint64_t itemSerial = 0;
    std::uint64_t generation = 0;
    std::uint64_t epoch = 0;
    // Shown as soon as it is converted: a seek's picture or where the seeks got to.
    bool immediate = false;
    // The seek it answers, 0 for none.
    std::uint64_t completesSeek = 0;
    // The first picture of an item that took over at the playhead, 0 for none.
    std::uint64_t completesChange = 0;
    int quarterTurns = 0;
    QSize uprightSize;

    QueuedPicture copy() const
    {
        QueuedPicture same;
        same.frame = referenceTo(frame);
        same.sourceSeconds = sourceSeconds;
        same.timelineSeconds = timelineSeconds;
        same.itemSerial = itemSerial;
        same.generation = generation;
        same.epoch = epoch;
        same.quarterTurns = quarterTurns;
        same.uprightSize = uprightSize;
        return same;
    }
};

// What the GUI thread asks of the player's threads and what they deliver, behind one mutex.
struct Shared {
    std::mutex mutex;
    std::condition_variable decodeWake;
    std::condition_variable presentWake;
    bool stop = false;
    // Bumped by every request, so a waiting thread looks again.
    std::uint64_t changes = 0;
    // Bumped only by requests that supersede the decoding under way: a seek, an item, an item change.
    std::atomic<std::uint64_t> requests{0};

    CompositionPlayer::Item item;
    std::uint64_t itemSerial = 0;
    std::uint64_t itemGeneration = 0;
    // Pictures of earlier items are stale; during a change at the playhead the old item's pictures
    // before the change stay good.
    std::uint64_t firstValidItemSerial = 0;
    std::optional<SeekRequest> seek;
    std::optional<ItemChange> change;
    std::optional<PreparedChange> prepared;
    double rate = 0;
    double anchorTimeline = 0;
    double anchorClock = 0;
    // Playback that starts (from a pause, or from a seek's picture while playing) runs from the first
    // picture after the start: the clock waits for that picture when it comes late, instead of
    // running ahead of it and making the pictures after it late too. Until the timeline reaches
    // startEnd, it then goes no further than the last picture decoded.
    bool starting = false;
    double startEnd = 0;
    // The first picture after the start once the presenting thread has taken it from the queue.
    std::optional<double> firstPictureTime;
    bool firstPictureShown = false;
    // The timeline instant of the last picture decoded since the start.
    std::optional<double> startDecodedUpTo;
    // Bumped whenever the queued playback pictures stop matching the playhead (a seek, a new item).
    std::uint64_t epoch = 0;
    QSize outputBox;

    std::deque<QueuedPicture> queue;
    // The presenting thread holds a picture meant to show at once (a seek's, or where the seeks got
    // to) that it took from the queue and has not shown yet.
    bool immediateInHand = false;
    std::uint64_t popped = 0;
    double lastPresentClock = -1e300;

    PlayerFrame frame;
    std::optional<MediaError> error;

    std::atomic<std::int64_t> framesDecoded{0};
    std::atomic<std::int64_t> framesPresented{0};
    std::atomic<std::int64_t> framesDropped{0};
    std::atomic<std::int64_t> seeksCompleted{0};
    std::atomic<double> itemChangeDecodeSeconds{0};

    bool isStale(const QueuedPicture& picture) const
    {
        return picture.itemSerial < firstValidItemSerial || (!picture.immediate && picture.epoch != epoch);
    }
    // The clock instant at which playback left anchorTimeline. While starting, it moves on with the
    // clock: the playhead stays where playback started until the first picture is decoded, goes no
    // further than that picture until it is on screen, and then no further than the last decoded.
    double runningSince(double clockNow) const
    {
        if (!starting)
            return anchorClock;
        const auto limit = firstPictureShown ? startDecodedUpTo : firstPictureTimeLocked();
        if (!limit)
            return std::max(anchorClock, clockNow);
        return std::max(anchorClock, clockNow - std::max(*limit - anchorTimeline, 0.0) / rate);
    }
    // Decoded: taken by the presenting thread, or waiting in the queue.
    std::optional<double> firstPictureTimeLocked() const
    {
        if (firstPictureTime)
            return firstPictureTime;
        for (const QueuedPicture& picture : queue)
            if (!picture.immediate && !isStale(picture))
                return picture.timelineSeconds;
        return std::nullopt;
    }
    // When a picture is due on the clock: at once for a seek's pictures; never while paused or while
    // a seek waits for its picture.
    double dueClock(const QueuedPicture& picture, double clockNow) const
    {
        if (picture.immediate)
            return -1e300;
        if (rate <= 0 || seek)
            return 1e300;
        return runningSince(clockNow) + (picture.timelineSeconds - anchorTimeline) / rate;
    }
    // The playhead; the caller holds the mutex.
    double playhead(double clockNow) const
    {
        if (seek)
            return seek->time;
        if (rate <= 0)
            return anchorTimeline;
        const double time = anchorTimeline + (clockNow - runningSince(clockNow)) * rate;
        return std::clamp(time, 0.0, std::max(durationOf(item), anchorTimeline));
    }
    // Playback starts from the playhead as it stands; the caller holds the mutex.
    void beginStartLocked()
    {
        cancelStartLocked();
        starting = rate > 0;
        // Key frames alone come too far apart for that: the decoder makes each just in time.
        startEnd = rate > keyFramesOnlyAboveRate ? anchorTimeline : anchorTimeline + startWindowSeconds * rate;
        for (const QueuedPicture& picture : queue)
            if (!picture.immediate && !isStale(picture))
                startDecodedUpTo = std::max(startDecodedUpTo.value_or(picture.timelineSeconds), picture.timelineSeconds);
    }
    // How the decoding thread reckons the clock: while a seek waits for its picture, as if playback
    // went on from the seek's time now.
    std::pair<double, double> decodingAnchor(double clockNow) const
    {
        if (seek)
            return {seek->time, clockNow};
        return {anchorTimeline, runningSince(clockNow)};
    }
    // The clock runs on from where it stands; the caller holds the mutex.
    void endStartLocked(double clockNow)
    {
        if (!starting)
            return;
        anchorClock = runningSince(clockNow);
        cancelStartLocked();
    }
    // No start is under way any more (a seek, a new item, a pause, the end); the caller holds the
    // mutex and sets the anchors itself.
    void cancelStartLocked()
    {
        starting = false;
        firstPictureTime.reset();
        firstPictureShown = false;
        startDecodedUpTo.reset();
    }
    // A picture decoded or shown while starting; the caller holds the mutex. The clock keeps what the
    // playhead waited so far.
    void startPictureLocked(double timelineSeconds, bool shown, double clockNow)
    {
        if (!firstPictureShown && !shown) {
            startDecodedUpTo = std::max(startDecodedUpTo.value_or(timelineSeconds), timelineSeconds);
            return;
        }
        anchorClock = runningSince(clockNow);
        startDecodedUpTo = std::max(startDecodedUpTo.value_or(timelineSeconds), timelineSeconds);
        if (shown) {
            firstPictureTime.reset();
            firstPictureShown = true;
            if (timelineSeconds >= startEnd)
                endStartLocked(clockNow);
        }
    }
};

// Calls for the GUI thread, which owns the player. They travel as events to a receiver the player
// owns, so a call still on its way when the player goes is dropped.
struct GuiCalls {
    handover::CallReceiver* receiver = nullptr;
    std::function<void(std::uint64_t)> seekDone;
    std::function<void(std::uint64_t, double)> changeDone;
    std::function<void()> frameReady;

    void post(std::function<void()> call) const { postTo(receiver, std::move(call)); }
};

// The decoding thread: opens the item's file, answers seeks and decodes ahead of the playhead while
// playing; an item that takes over at the playhead is made ready on a thread of its own meanwhile.
class Decoding {
public:
    Decoding(std::shared_ptr<Shared> shared, std::shared_ptr<MediaClock> clock, int threads, GuiCalls gui)
        : m_shared(std::move(shared)), m_clock(std::move(clock)), m_threads(threads), m_gui(std::move(gui))
    {
    }

    void run();

private:
    struct Snapshot {
        CompositionPlayer::Item item;
        std::uint64_t itemSerial = 0;
        std::uint64_t itemGeneration = 0;
        std::optional<SeekRequest> seek;
        std::optional<ItemChange> change;
        bool preparedWaiting = false;
        double rate = 0;
        double anchorTimeline = 0;
        double anchorClock = 0;
        std::uint64_t epoch = 0;

        double dueClock(double timeline) const { return anchorClock + (timeline - anchorTimeline) / rate; }
    };

    Snapshot snapshotLocked() const;
    void useItem(const Snapshot& now);
    void answerSeek(const Snapshot& now);
    // Queues pictures ahead of the playhead; says how long to wait before looking again (below 0:
    // until something changes).
    double decodeAhead(const Snapshot& now);
    // False when decoding failed.
    bool queuePictureAtCursor(const Snapshot& now, double clockNow);
    // True when the new item took over at once.
    bool beginChange(const Snapshot& now);
    void prepareChange(const ItemChange& change);
    void takeOverPrepared();
    void queue(QueuedPicture picture);
    QueuedPicture pictureOfShown(const Snapshot& now, double timelineSeconds) const;
    void showProgress(const Snapshot& now, double timelineSeconds);
    void recordError(std::optional<MediaError> error);
    // Playback that waits for its first picture runs on without it.
    void endStart();
    // While paused: decodes the next frame after the playhead's picture; says how long to wait before
    // looking again (below 0: until something changes).
    double decodeWhilePaused();
    std::size_t queueLimit() const;
    bool supersededSince(std::uint64_t requests) const { return m_shared->requests.load() != requests; }
    void countDecoded(std::int64_t before);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<MediaClock> m_clock;
    int m_threads;
    GuiCalls m_gui;

    std::optional<SourceFrames> m_frames;
    std::uint64_t m_itemSerial = ~std::uint64_t(0);
    std::uint64_t m_answeredSeek = 0;
    // Where playback decoding stands: the timeline instant of the next picture to queue, for the
    // playhead of one epoch.
    std::optional<double> m_cursor;
    std::uint64_t m_cursorEpoch = ~std::uint64_t(0);
    // The rate at which decoding fell too far behind to go on with every picture.
    std::optional<double> m_keyFramesOnlyRate;
    double m_lastQueuedTimeline = -1e300;
    std::optional<double> m_lastQueuedSource;
    double m_lastProgressSource = -1e300;
    // The change of item under way; the next picture queued after the new item took over says so.
    std::uint64_t m_changeSerial = 0;
    std::uint64_t m_changeToReport = 0;
    std::jthread m_preparing;
    // When the last seek was answered or the last item taken on, on the player's clock.
    double m_lastRequestClock = -1e300;
};

// The presenting thread: converts queued pictures to the consumers' size and hands each over when
// it is due, dropping those that come too late.
class Presenting {
public:
    Presenting(std::shared_ptr<Shared> shared, std::shared_ptr<MediaClock> clock, GuiCalls gui)
        : m_shared(std::move(shared)), m_clock(std::move(clock)), m_gui(std::move(gui))
    {
    }

    void run();

private:
    QImage convert(const QueuedPicture& picture, QSize box);
    // Hands the picture over; returns what to tell the GUI thread.
    std::vector<std::function<void()>> publishLocked(QueuedPicture picture, QImage image, QSize box);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<MediaClock> m_clock;
    GuiCalls m_gui;
    media_detail::PictureScaler m_scaler;

    // The picture on screen, kept to convert it again when the consumers' size changes.
    std::optional<QueuedPicture> m_current;
    // The size pictures were last converted to, and the one the scaler's pictures were made ready for.
    QSize m_convertedSize;
    QSize m_preparedSize;
    QSize m_currentBox;
    std::uint64_t m_serial = 0;
};

// ---- Decoding

Decoding::Snapshot Decoding::snapshotLocked() const
{
    const Shared& s = *m_shared;
    Snapshot now{s.item,   s.itemSerial, s.itemGeneration,   s.seek,          s.change, false,
                 s.rate,   s.anchorTimeline, s.anchorClock, s.epoch};
    now.preparedWaiting = s.prepared && s.change && s.prepared->serial == s.change->serial;
    std::tie(now.anchorTimeline, now.anchorClock) = s.decodingAnchor(m_clock->seconds());
    return now;
}

void Decoding::recordError(std::optional<MediaError> error)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->error = error;
}

void Decoding::endStart()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Before the first picture is shown the clock waits for it, if it is coming.
        if (!m_shared->starting || (!m_shared->firstPictureShown && m_shared->firstPictureTimeLocked()))
            return;
        m_shared->endStartLocked(m_clock->seconds());
        ++m_shared->changes;
    }
    m_shared->presentWake.notify_all();
}

double Decoding::decodeWhilePaused()
{
    if (!m_frames || !m_frames->shown() || m_frames->atEnd() || m_frames->keyFramesOnly()
        || m_frames->aheadCount() >= queueLimit() + pausedSpareFrames)
        return -1;
    const double quietFor = m_lastRequestClock + pausedDecodeDelaySeconds - m_clock->seconds();
    if (quietFor > 0)
        return std::min(quietFor, maxPlaybackWaitSeconds);
    const std::int64_t before = m_frames->framesDecoded();
    const auto further = m_frames->readFurther();
    countDecoded(before);
    if (!further) {
        recordError(further.error());
        return -1;
    }
    return *further ? 0 : -1;
}

std::size_t Decoding::queueLimit() const
{
    if (!m_frames)
        return std::size_t(minQueuedPictures);
    const QSize size = m_frames->uprightSize();
    const std::int64_t pixels = std::max<std::int64_t>(std::int64_t(size.width()) * size.height(), 1);
    return std::size_t(std::clamp(queuedPixelBudget / pixels, minQueuedPictures, maxQueuedPictures));
}

void Decoding::countDecoded(std::int64_t before)
{
    if (m_frames)
        m_shared->framesDecoded += m_frames->framesDecoded() - before;
}

void Decoding::queue(QueuedPicture picture)
{
    if (m_changeToReport != 0 && picture.itemSerial == m_itemSerial) {
        picture.completesChange = std::exchange(m_changeToReport, 0);
    }
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->starting && !picture.immediate && !m_shared->isStale(picture))
            m_shared->startPictureLocked(picture.timelineSeconds, false, m_clock->seconds());
        m_shared->queue.push_back(std::move(picture));
    }
    m_shared->presentWake.notify_all();
}

QueuedPicture Decoding::pictureOfShown(const Snapshot& now, double timelineSeconds) const
{
    QueuedPicture picture;
    picture.timelineSeconds = timelineSeconds;
    picture.itemSerial = now.itemSerial;
    picture.generation = now.itemGeneration;
    picture.epoch = now.epoch;
    if (m_frames && m_frames->shown()) {
        picture.frame = media_detail::referenceFrame(m_frames->shown());
        picture.sourceSeconds = m_frames->shownTime();
        picture.quarterTurns = m_frames->quarterTurns();
        picture.uprightSize = m_frames->uprightSize();
    }
    return picture;
}

void Decoding::run()
{
    raisePriority(decodingNiceness);
    std::unique_lock lock(m_shared->mutex);
    double waitSeconds = -1; // below 0: until something changes
    std::uint64_t seenChanges = ~std::uint64_t(0);
    std::uint64_t seenPopped = 0;
    for (;;) {
        const auto woken = [&] {
            return m_shared->stop || m_shared->changes != seenChanges || m_shared->popped != seenPopped;
        };
        if (waitSeconds < 0)
            m_shared->decodeWake.wait(lock, woken);
        else if (waitSeconds > 0)
            m_shared->decodeWake.wait_for(lock, std::chrono::duration<double>(waitSeconds), woken);
        if (m_shared->stop)
            return;
        seenChanges = m_shared->changes;
        seenPopped = m_shared->popped;
        const Snapshot now = snapshotLocked();
        lock.unlock();

        waitSeconds = 0;
        if (now.itemSerial != m_itemSerial) {
            useItem(now);
        } else if (now.change && now.change->serial != m_changeSerial) {
            if (!beginChange(now))
                waitSeconds = now.rate > 0 ? decodeAhead(now) : -1;
        } else if (now.preparedWaiting) {
            takeOverPrepared();
        } else if (now.seek && now.seek->generation != m_answeredSeek) {
            answerSeek(now);
        } else if (now.rate > 0 && now.item && m_frames) {
            waitSeconds = decodeAhead(now);
        } else if (now.rate <= 0 && !now.seek && now.item) {
            m_keyFramesOnlyRate.reset(); // playing again tries every picture
            waitSeconds = decodeWhilePaused();
        } else {
            if (now.rate > 0)
                endStart(); // nothing to decode: the clock runs on without pictures
            waitSeconds = -1;
        }
        lock.lock();
    }
}

void Decoding::useItem(const Snapshot& now)
{
    m_preparing = {}; // a change still being made ready is dropped with the item it was for
    m_itemSerial = now.itemSerial;
    m_lastRequestClock = m_clock->seconds();
    m_cursor.reset();
    m_lastQueuedSource.reset();
    m_changeToReport = 0;
    if (!now.item) {
        m_frames.reset();
        recordError(std::nullopt);
        QueuedPicture nothing;
        nothing.itemSerial = now.itemSerial;
        nothing.generation = now.itemGeneration;
        nothing.epoch = now.epoch;
        nothing.immediate = true;
        queue(std::move(nothing));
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
        return;
    }
    m_frames.emplace(std::move(*opened));
    recordError(std::nullopt);
}

void Decoding::showProgress(const Snapshot& now, double timelineSeconds)
{
    if (!m_frames || !m_frames->shown() || std::abs(m_frames->shownTime() - m_lastProgressSource) < sameInstantSeconds)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_clock->seconds() - m_shared->lastPresentClock < seekProgressSeconds)
            return;
        // One at a time: a picture still on its way counts as shown, also while it is being converted.
        if (m_shared->immediateInHand)
            return;
        for (const QueuedPicture& waiting : m_shared->queue)
            if (waiting.immediate)
                return;
    }
    m_lastProgressSource = m_frames->shownTime();
    QueuedPicture picture = pictureOfShown(now, timelineSeconds);
    picture.immediate = true;
    queue(std::move(picture));
}

void Decoding::answerSeek(const Snapshot& now)
{
    const SeekRequest seek = *now.seek;
    const std::uint64_t requests = m_shared->requests.load();
    const auto position = now.item ? now.item->sourcePosition(pictureTime(*now.item, seek.time)) : std::nullopt;
    QueuedPicture answer;
    if (position && m_frames) {
        m_frames->setKeyFramesOnly(false);
        const auto giveUp = [&] {
            // Where the decoding got to, shown when nothing was for a while: a drag keeps moving.
            showProgress(now, now.item->timelineSeconds(position->segmentIndex, m_frames->shownTime()));
            return supersededSince(requests);
        };
        const std::int64_t before = m_frames->framesDecoded();
        const auto moved = position->held || (seek.before <= 0 && seek.after <= 0)
                               ? m_frames->moveTo(position->sourceSeconds, giveUp)
                               : m_frames->moveNear(position->sourceSeconds, seek.before, seek.after, giveUp);
        countDecoded(before);
        if (moved && *moved == SourceFrames::Outcome::abandoned)
            return; // the newer request comes next; what was decoded stays for it
        if (moved)
            answer = pictureOfShown(now, seek.time);
        else
            recordError(moved.error());
    }
    answer.timelineSeconds = seek.time;
    answer.itemSerial = now.itemSerial;
    answer.generation = now.itemGeneration;
    answer.epoch = now.epoch;
    answer.immediate = true;
    answer.completesSeek = seek.generation;
    m_lastQueuedSource = answer.frame ? std::optional(answer.sourceSeconds) : std::nullopt;
    m_answeredSeek = seek.generation;
    m_lastRequestClock = m_clock->seconds();
    queue(std::move(answer));
    // Playback goes on from the seek's picture, trying every picture again.
    m_cursor = seek.time;
    m_cursorEpoch = now.epoch;
    m_keyFramesOnlyRate.reset();
    m_lastQueuedTimeline = seek.time;
}

double Decoding::decodeAhead(const Snapshot& snapshot)
{
    const double duration = snapshot.item->durationSeconds();
    const std::uint64_t requests = m_shared->requests.load();
    const std::size_t limit = queueLimit();
    // The clock's anchor moves while playback starts, and with every change of rate.
    Snapshot now = snapshot;
    for (;;) {
        const double clockNow = m_clock->seconds();
        {
            std::lock_guard lock(m_shared->mutex);
            // A rate change, or an item ready to take over: the loop looks again at once.
            if (m_shared->rate <= 0 || (m_shared->prepared && m_shared->change && m_shared->prepared->serial == m_shared->change->serial))
                return 0;
            now.rate = m_shared->rate;
            std::tie(now.anchorTimeline, now.anchorClock) = m_shared->decodingAnchor(clockNow);
        }
        const double playhead = std::clamp(now.anchorTimeline + (clockNow - now.anchorClock) * now.rate, 0.0, duration);
        if (!m_cursor || m_cursorEpoch != now.epoch) {
            m_cursor = playhead;
            m_cursorEpoch = now.epoch;
            m_lastQueuedTimeline = -1e300;
            m_keyFramesOnlyRate.reset();
        }
        if (m_keyFramesOnlyRate && *m_keyFramesOnlyRate != now.rate)
            m_keyFramesOnlyRate.reset(); // a new rate tries every picture again
        const double behind = clockNow - now.dueClock(*m_cursor);
        if (behind > catchUpBehindSeconds && m_frames) {
            const auto there = now.item->sourcePosition(pictureTime(*now.item, playhead));
            const bool keyFrameBetween = there && !there->held && m_frames->seeksToReach(there->sourceSeconds);
            if (behind > keyFramesOnlyBehindSeconds && !m_keyFramesOnlyRate)
                m_keyFramesOnlyRate = now.rate;
            if (keyFrameBetween || behind > keyFramesOnlyBehindSeconds)
                m_cursor = std::min(duration, playhead + now.rate / maxPresentationsPerSecond);
        }
        if (*m_cursor >= duration) {
            endStart(); // the last picture is on its way, or there is none to wait for
            return -1;
        }
        {
            std::lock_guard lock(m_shared->mutex);
            const auto& queued = m_shared->queue;
            if (queued.size() >= limit)
                return maxPlaybackWaitSeconds;
            if (!queued.empty() && !queued.back().immediate) {
                const double ahead = now.dueClock(queued.back().timelineSeconds) - clockNow;
                if (ahead > decodeAheadSeconds)
                    return std::min(ahead - decodeAheadSeconds, maxPlaybackWaitSeconds);
            }
        }
        if (supersededSince(requests))
            return 0;
        if (!queuePictureAtCursor(now, clockNow)) {
            endStart(); // no picture is coming
            return maxPlaybackWaitSeconds;
        }
    }
}

bool Decoding::queuePictureAtCursor(const Snapshot& now, double clockNow)
{
    const EditedComposition& item = *now.item;
    const double duration = item.durationSeconds();
    const double cursor = *m_cursor;
    const double shownAt = pictureTime(item, cursor);
    const auto segmentIndex = item.segmentIndexAt(shownAt);
    if (!segmentIndex) {
        m_cursor = duration;
        return true;
    }
    const CompositionSegment& segment = item.segments()[*segmentIndex];
    const double segmentEnd = double(segment.timelineEnd) / EditedComposition::ticksPerSecond;
    const auto position = item.sourcePosition(shownAt);

    std::optional<double> next; // where the next picture begins, inside this segment
    if (position) {
        m_frames->setKeyFramesOnly((now.rate > keyFramesOnlyAboveRate || m_keyFramesOnlyRate) && !position->held);
        const std::int64_t before = m_frames->framesDecoded();
        const std::uint64_t requests = m_shared->requests.load();
        const auto moved = m_frames->moveTo(position->sourceSeconds, [&] { return supersededSince(requests); });
        if (moved && *moved == SourceFrames::Outcome::ready && !position->held) {
            // A new picture still to come goes to the screen before the one after it is decoded, which
            // can take a while on a busy machine (right after a start above all): nothing can overtake
            // it meanwhile.
            const bool newPicture = !m_lastQueuedSource || std::abs(*m_lastQueuedSource - m_frames->shownTime()) >= sameInstantSeconds;
            if (!m_frames->aheadTime() && newPicture && now.dueClock(cursor) > clockNow
                && (cursor - m_lastQueuedTimeline) / now.rate >= 0.9 / maxPresentationsPerSecond) {
                queue(pictureOfShown(now, cursor));
                m_lastQueuedTimeline = cursor;
                m_lastQueuedSource = m_frames->shownTime();
            }
            const auto ahead = m_frames->readAhead();
            if (!ahead) {
                recordError(ahead.error());
                countDecoded(before);
                return false;
            }
            const auto aheadTime = m_frames->aheadTime();
            if (*ahead && aheadTime && *aheadTime < segment.sourceEnd.seconds() - sameInstantSeconds)
                next = item.timelineSeconds(*segmentIndex, *aheadTime);
        }
        countDecoded(before);
        if (!moved) {
            recordError(moved.error());
            return false;
        }
        if (*moved == SourceFrames::Outcome::abandoned)
            return true;
    }
    const double nextCursor = next && *next > cursor ? *next : std::max(segmentEnd, std::nextafter(cursor, 1e300));

    const bool samePicture = position ? m_lastQueuedSource && std::abs(*m_lastQueuedSource - m_frames->shownTime()) < sameInstantSeconds
                                      : !m_lastQueuedSource && m_lastQueuedTimeline > -1e299;
    // No more pictures than a display shows. A picture that comes late still goes: the presenting
    // thread shows it unless a newer one is due by then.
    const bool tooSoon = next && (cursor - m_lastQueuedTimeline) / now.rate < 0.9 / maxPresentationsPerSecond;
    if (!samePicture && !tooSoon) {
        QueuedPicture picture = pictureOfShown(now, cursor);
        if (!position)
            picture.frame = FramePtr(); // empty time shows nothing, whatever the decoder showed last
        queue(std::move(picture));
        m_lastQueuedTimeline = cursor;
        m_lastQueuedSource = position ? std::optional(m_frames->shownTime()) : std::nullopt;
    }
    m_cursor = nextCursor;
    return true;
}

bool Decoding::beginChange(const Snapshot& now)
{
    const ItemChange change = *now.change;
    m_changeSerial = change.serial;
    m_preparing = {}; // a change still being made ready is dropped

    // Over the same file, where the pictures on their way show the same instants under both items,
    // the new item takes over at once with the decoder as it is.
    bool tookOver = false;
    double at = 0;
    if (m_frames && now.item && change.item && change.item->source() == m_frames->path()) {
        std::lock_guard lock(m_shared->mutex);
        at = m_shared->playhead(m_clock->seconds());
        const auto samePlace = [&](double timeline) {
            const auto before = now.item->sourcePosition(pictureTime(*now.item, timeline));
            const auto after = change.item->sourcePosition(pictureTime(*change.item, timeline));
            if (!before || !after)
                return !before && !after;
            return std::abs(before->sourceSeconds - after->sourceSeconds) < sameInstantSeconds;
        };
        tookOver = m_shared->change && m_shared->change->serial == change.serial && samePlace(at)
                   && (!m_cursor || samePlace(std::min(*m_cursor, change.item->durationSeconds())));
        for (const QueuedPicture& picture : m_shared->queue)
            tookOver = tookOver && (picture.immediate || samePlace(picture.timelineSeconds));
        if (tookOver) {
            m_shared->item = change.item;
            m_shared->itemGeneration = change.generation;
            m_itemSerial = ++m_shared->itemSerial;
            m_shared->firstValidItemSerial = m_itemSerial;
            for (QueuedPicture& picture : m_shared->queue) {
                picture.itemSerial = m_itemSerial;
                picture.generation = change.generation;
            }
            m_shared->change.reset();
            ++m_shared->changes;
        }
    }
    if (tookOver) {
        m_gui.post([done = m_gui.changeDone, serial = change.serial, at] { done(serial, at); });
        return true;
    }
    prepareChange(change);
    return false;
}

void Decoding::prepareChange(const ItemChange& change)
{
    // A decoder of its own opens the file and decodes up to a point ahead of the playhead, while
    // this one goes on with the old item.
    m_preparing = std::jthread([shared = m_shared, clock = m_clock, threads = m_threads, change](std::stop_token stop) {
        raisePriority(decodingNiceness);
        const auto playheadAndRate = [&] {
            std::lock_guard lock(shared->mutex);
            return std::pair(shared->playhead(clock->seconds()), std::max(shared->rate, 1e-3));
        };
        const auto began = std::chrono::steady_clock::now();
        PreparedChange prepared;
        prepared.serial = change.serial;
        const double end = durationOf(change.item);
        auto [playhead, rate] = playheadAndRate();
        double target = std::min(playhead + itemChangeLeadSeconds * rate, end);
        auto opened = change.item ? SourceFrames::open(change.item->source(), threads)
                                  : std::expected<SourceFrames, MediaError>(std::unexpected(MediaError::fileMissing));
        if (opened) {
            prepared.frames.emplace(std::move(*opened));
            // A target the playhead overtook while it was decoded moves on.
            for (int round = 0; round < itemChangeRounds && !stop.stop_requested(); ++round) {
                if (const auto position = change.item->sourcePosition(pictureTime(*change.item, target))) {
                    const auto moved = prepared.frames->moveTo(position->sourceSeconds, [&] { return stop.stop_requested(); });
                    if (!moved) {
                        prepared.error = moved.error();
                        break;
                    }
                }
                std::tie(playhead, rate) = playheadAndRate();
                if (target > playhead || target >= end)
                    break;
                target = std::min(playhead + itemChangeLeadSeconds * rate, end);
            }
        } else {
            prepared.error = opened.error();
        }
        if (stop.stop_requested())
            return;
        prepared.timelineSeconds = target;
        {
            std::lock_guard lock(shared->mutex);
            shared->prepared = std::move(prepared);
            shared->itemChangeDecodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ++shared->changes;
        }
        shared->decodeWake.notify_all();
    });
}

void Decoding::takeOverPrepared()
{
    std::optional<PreparedChange> prepared;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->prepared || !m_shared->change || m_shared->prepared->serial != m_shared->change->serial)
            return;
        prepared = std::move(m_shared->prepared);
        m_shared->prepared.reset();
        const ItemChange change = *m_shared->change;
        m_shared->change.reset();
        const double at = prepared->timelineSeconds;
        // The old item's pictures from the change on are not shown; those before it still are.
        auto& queued = m_shared->queue;
        queued.erase(std::remove_if(queued.begin(), queued.end(),
                                    [&](const QueuedPicture& p) { return !p.immediate && p.timelineSeconds >= at; }),
                     queued.end());
        m_shared->item = change.item;
        m_shared->itemGeneration = change.generation;
        m_itemSerial = ++m_shared->itemSerial;
        m_cursorEpoch = m_shared->epoch;
        m_changeToReport = change.serial;
    }
    m_preparing = {};
    m_frames = std::move(prepared->frames);
    recordError(prepared->error);
    m_cursor = prepared->timelineSeconds;
    m_lastQueuedSource.reset();
    m_lastQueuedTimeline = -1e300;
    if (!m_frames) {
        // Nothing of the new item can be shown; that is the change too.
        QueuedPicture nothing;
        std::lock_guard lock(m_shared->mutex);
        nothing.timelineSeconds = prepared->timelineSeconds;
        nothing.itemSerial = m_itemSerial;
        nothing.generation = m_shared->itemGeneration;
        nothing.epoch = m_shared->epoch;
        nothing.completesChange = std::exchange(m_changeToReport, 0);
        m_shared->queue.push_back(std::move(nothing));
        m_shared->presentWake.notify_all();
    }
}

// ---- Presenting

QImage Presenting::convert(const QueuedPicture& picture, QSize box)
{
    if (!picture.frame)
        return {};
    const QSize upright = fittedSize(picture.uprightSize, box);
    const int turns = picture.quarterTurns;
    const QSize stored = turns % 2 == 1 ? upright.transposed() : upright;
    m_convertedSize = stored;
    auto converted = m_scaler.convert(picture.frame.get(), stored);
    if (!converted) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->error = converted.error();
        return {};
    }
    // Quarter turns are exact; QTransform turns clockwise on screen for positive angles.
    return turns == 0 ? std::move(*converted) : converted->transformed(QTransform().rotate(90.0 * turns));
}

std::vector<std::function<void()>> Presenting::publishLocked(QueuedPicture picture, QImage image, QSize box)
{
    Shared& s = *m_shared;
    std::vector<std::function<void()>> calls;
    const double now = m_clock->seconds();
    const bool hasPicture = !image.isNull();
    const bool showedNothing = !m_current || !m_current->frame || s.frame.image.isNull();
    const bool completes = picture.completesSeek != 0 || picture.completesChange != 0;
    if (s.starting && !picture.immediate) {
        s.startPictureLocked(picture.timelineSeconds, true, now);
        ++s.changes;
        s.decodeWake.notify_all();
    }
    if (hasPicture || !showedNothing || completes || !m_current) {
        std::optional<MediaTime> sourceTime;
        if (hasPicture)
            sourceTime = MediaTime::fromSeconds(picture.sourceSeconds, 1'000'000);
        s.frame = PlayerFrame{std::move(image), sourceTime, picture.timelineSeconds, picture.generation, ++m_serial};
        s.lastPresentClock = now;
        if (hasPicture)
            ++s.framesPresented;
        calls.push_back([ready = m_gui.frameReady] { ready(); });
    }
    if (picture.completesSeek != 0 && s.seek && s.seek->generation == picture.completesSeek) {
        // Playback goes on from the sought time from now on, not from when the seek was asked for.
        s.anchorTimeline = s.seek->time;
        s.anchorClock = now;
        s.seek.reset();
        s.beginStartLocked();
        ++s.changes;
        s.decodeWake.notify_all();
        ++s.seeksCompleted;
        calls.push_back([done = m_gui.seekDone, generation = picture.completesSeek] { done(generation); });
    }
    if (picture.completesChange != 0) {
        s.firstValidItemSerial = std::max(s.firstValidItemSerial, picture.itemSerial);
        calls.push_back([done = m_gui.changeDone, serial = picture.completesChange, at = picture.timelineSeconds] {
            done(serial, at);
        });
    }
    picture.completesSeek = 0;
    picture.completesChange = 0;
    picture.immediate = false;
    m_current = std::move(picture);
    m_currentBox = box;
    return calls;
}

void Presenting::run()
{
    raisePriority(presentingNiceness);
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.stop)
            return;
        auto& queued = s.queue;
        const double now = m_clock->seconds();
        const auto pop = [&] {
            queued.pop_front();
            ++s.popped;
            s.decodeWake.notify_all();
        };
        const auto popStale = [&] {
            while (!queued.empty() && s.isStale(queued.front()))
                pop();
        };
        popStale();
        // Pictures whose successor is already due come too late to be seen.
        while (queued.size() >= 2 && !queued[0].immediate && queued[0].completesChange == 0 && !queued[1].immediate
               && s.dueClock(queued[1], now) <= now) {
            pop();
            ++s.framesDropped;
        }

        std::optional<QueuedPicture> picture;
        if (!queued.empty() && s.dueClock(queued.front(), now) - conversionLeadSeconds <= now) {
            picture = std::move(queued.front());
            pop();
            if (s.starting && !s.firstPictureShown && !s.firstPictureTime && !picture->immediate)
                s.firstPictureTime = picture->timelineSeconds;
        } else if (m_current && !(s.outputBox == m_currentBox)) {
            // The consumers' size changed: the same picture again, at once.
            picture = m_current->copy();
            picture->immediate = true;
        } else if (s.rate <= 0) {
            // Paused, nothing comes due until something changes, and every change wakes this thread:
            // a paused editor's player sleeps.
            s.presentWake.wait(lock);
            continue;
        } else {
            const double wait = queued.empty() ? maxPlaybackWaitSeconds
                                               : std::clamp(s.dueClock(queued.front(), now) - conversionLeadSeconds - now,
                                                            0.0005, maxPlaybackWaitSeconds);
            s.presentWake.wait_for(lock, std::chrono::duration<double>(wait));
            continue;
        }

        const QSize box = s.outputBox;
        s.immediateInHand = picture->immediate;
        lock.unlock();
        const double clockBefore = m_clock->seconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        QImage image = convert(*picture, box);
        lock.lock();
        // Not before it is due; a seek or a new item meanwhile makes it stale.
        while (!s.stop && !s.isStale(*picture)) {
            const double clockNow = m_clock->seconds();
            const double wait = s.dueClock(*picture, clockNow) - clockNow;
            if (wait <= 0)
                break;
            if (s.rate <= 0)
                s.presentWake.wait(lock); // paused: until something changes
            else
                s.presentWake.wait_for(lock, std::chrono::duration<double>(std::min(wait, maxPlaybackWaitSeconds)));
        }
        s.immediateInHand = false;
        if (s.stop)
            return;
        if (s.isStale(*picture))
            continue;
        // A converted picture shows even when its successor came due meanwhile: conversion that takes
        // about a picture's time must not leave every picture unseen. Only when the clock jumped
        // meanwhile (it ran on further than the time that passed, by more than a picture's time) is
        // it stale, and the successor shows instead.
        if (!picture->immediate && picture->completesChange == 0 && picture->completesSeek == 0) {
            popStale();
            const double clockNow = m_clock->seconds();
            if (!queued.empty() && !queued.front().immediate && s.dueClock(queued.front(), clockNow) <= clockNow) {
                const double interval = s.dueClock(queued.front(), clockNow) - s.dueClock(*picture, clockNow);
                const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
                if (clockNow - clockBefore > wallSeconds + std::max(interval, 0.0)) {
                    ++s.framesDropped;
                    continue;
                }
            }
        }
        const auto calls = publishLocked(std::move(*picture), std::move(image), box);
        lock.unlock();
        for (const auto& call : calls)
            m_gui.post(call);
        if (m_convertedSize != m_preparedSize) {
            // The first picture at a size (a seek's, usually): the pictures playback converts into next
            // are made now, before it starts, instead of one by one as its first pictures come due.
            m_scaler.preparePictures(m_convertedSize);
            m_preparedSize = m_convertedSize;
        }
        lock.lock();
    }
}

// ---- The player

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

std::unique_ptr<CompositionPlayer> makeCompositionPlayer(CompositionPlayerOptions options)
{
    returnFreedPicturesToTheSystem();
    return std::make_unique<DecodingCompositionPlayer>(std::move(options));
}

std::shared_ptr<CompositionPlayer> makeSharedCompositionPlayer(CompositionPlayerOptions options)
{
    returnFreedPicturesToTheSystem();
    auto* player = new DecodingCompositionPlayer(std::move(options));
    QThread* home = player->thread();
    return std::shared_ptr<CompositionPlayer>(player, [home](CompositionPlayer* released) {
        auto* object = static_cast<DecodingCompositionPlayer*>(released);
        if (QThread::currentThread() == home)
            delete object;
        else
            object->deleteLater();
    });
}

} // namespace pal
